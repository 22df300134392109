// The run's phases that read the payload: the ".setup" section with its header, and the
// settings block.
#pragma once

// Each returns true when the run goes on; every failure ends the run itself (FatalInstallerError
// or the core fatal path).
// Opens the running program's own file, finds the ".setup" section, reads the payload header.
bool ReadPayloadSection();
// Reads, restores and parses the settings block; calls ApplySilentModeFlags as soon as
// ProductFlags is read and ApplyAutomaticSetting with the settings byte "automatic".
bool ReadSettingsBlock();
