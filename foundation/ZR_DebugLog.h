#pragma once

// Development aids: a formatted message on the error output, and a log file in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state) to which lines tagged with a source file and line
// are appended. Messages are cut to 255 characters.

// Shows the message on the error output, or "ERROR PRINTING TO CONSOLE!!!!" when it cannot be
// formatted.
void ZR_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Starts an empty log named `fileName` (a plain name, no folders) in the user's state folder,
// replacing one of an earlier run. False, and no log, when the name or the folder will not do.
bool ZR_LogStart(const char* fileName);
// Appends "<sourceFile>: line: <line>; <message>" and a line end to the log; nothing happens
// before ZR_LogStart, or when the file cannot be opened or the message formatted.
void ZR_Log(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
