// The settings' conditional file deletions of the install and the uninstall phase.
#pragma once

void ProcessConditionalDeletes(bool installing);
