#pragma once

// The whole start-up of the program: opens the workspace, starts the log, builds the main
// window, keeps one instance per user, and runs the event loop. Returns the exit status.
int runApplication(int argc, char *argv[]);
