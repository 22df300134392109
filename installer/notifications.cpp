// Notifications.
#include "installer/notifications.h"

void QueueWebNotification(const String&, bool) {}

void QueueCancelNotification() {}
