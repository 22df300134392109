// Notifications: the settings' web addresses requested when something happens in a run.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

class FirewallProfile;
class Thread;
struct GenericCommand;

// The settings' notification addresses, by their slot among the summary items and URLs.
enum class NotificationUrl {
  kStart = 3,
  kInstalling = 4,
  kNewInstallDone = 5,
  kUpgradeDone = 6,
  kDowngradeDone = 7,
  kReinstallDone = 8,
  kUninstalled = 9,
  kGreetingLink = 10,
  kCancel = 11,
  kProblem = 12,
};

// Queues one request of the 8-bit URL (its placeholders filled in) to the notification
// worker; a POST of the problem report with `post`, else a GET. Nothing for a blank URL;
// never reports a failure.
void QueueWebNotification(const String& url, bool post);

// The settings' address of the event: a GET, the problem's a POST of the report.
void QueueSettingsNotification(NotificationUrl which);
// The user cancelled: the settings' cancel address, a GET.
void QueueCancelNotification();
// The run finished: the upgrade, downgrade, reinstall or new-install address by the install type.
void QueueCompletionNotification();

// For ExitInstaller: the stop after every request queued before it, a wait of at most a
// minute (then the worker's connections are closed under it), and the removal of the
// firewall authorisation the first request added.
void StopWebNotifications();

// Trims the URL and fills in its placeholders, without regard to case, in a fixed order:
// %version% (the 8-bit version, URL-encoded), %Session% (16 upper-case hex digits),
// %OS%, %OSMajor%, %OSMinor%, %OSName% and %OSDescription% (URL-encoded), %OSServer%.
void ExpandUrlPlaceholders(String& url, const String& version);

// The problem report: product, installer version, OS, the installer's file name and the
// failure text, in UTF-8.
String ProblemReportText(const String& failureW);

// What the notification path reaches beyond the network; tests put observers in place.
struct NotificationHooks {
  // Connects the profile the first request authorises the installer in, and the exit
  // removes it from; a FirewallProfile result code.
  int (*connectFirewall)(FirewallProfile& firewall);
};
extern NotificationHooks NotificationSeams;

// The worker's loop over the thread's command queue: each request (command word 0) handed to
// send in the order queued, other command words ignored, until the stop (1).
void RunWebNotifyLoop(Thread& thread, void (*send)(const GenericCommand& request));

// Whether the first request has started the worker.
bool WebNotificationWorkerStarted();
// Whether the calling thread is the notification worker (which must not wait for itself).
bool OnWebNotificationWorker();
