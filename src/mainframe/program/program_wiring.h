#pragma once
// What the kestrune program installs before its application object starts: the UI layer's bindings,
// the pane types that are built, the main frame as the shell's frame, and the services the shell and
// the frame leave to the program (the pane and workspace steps of the staged shut-down, the sounds,
// notices, about popup, update popups and strategy upload). The program and its tests call this one
// function, so a test starts the workstation exactly as the program does. UI thread, once per run.

class KestruneApp;

struct ProgramOptions {
  // The login list shows its window; without it (smoke runs, tests) the remembered ticks, or the
  // paper account, are logged in without one.
  bool loginListWindow = false;
  // The sign-in window opens unless conf/config.json's "login_local_user" is 1; without it the local
  // user is signed in.
  bool signInWindow = false;
};

void wireProgram(KestruneApp& app, ProgramOptions options = {});

// The shut-down's pane and workspace steps over the live panes and the workspace list: stop every
// pane's tasks, wait for their writes, save the catalogue and every loaded workspace's layout, write
// the panes' states through, destroy the pane windows and the workspaces. Part of wireProgram.
void installProgramShutdownSaves();
// The chart engine's drawing resources and font heights for the panes. Part of wireProgram.
void installDrawingResources();
// The notices' alert sounds through the pane base's sound call. Part of wireProgram.
void installProgramSounds();
// The pickers' product list of an exchange kind: the client proxy's product records. Part of wireProgram.
void installProgramProductList();
// The market-data source: the data host's HTTP client when one is configured, else the local service
// over <root>/data/paperctp (and after one notice when the host cannot be reached). Part of wireProgram.
void installProgramMarketData();
// The periodic strategy upload's snapshot source: the client strategy map and the listed accounts.
void installProgramStrategyUpload();
