// Notifications: the settings' web addresses requested when something happens in a run.
#pragma once
#include "core/string_buffer.h"

// Queues one request of the 8-bit URL (its placeholders filled in) to the notification
// worker; a POST of the problem report with `post`, else a GET. Nothing for a blank URL;
// never reports a failure.
void QueueWebNotification(const String& url, bool post);

// The user cancelled: the settings' cancel address, a GET.
void QueueCancelNotification();
