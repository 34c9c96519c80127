/*
 * Calls each module's installer in turn, after which the router can find the handlers these
 * modules provide.
 */
#include "backend/node_command_handlers.h"

#include "backend/account_commands.h"
#include "backend/csv_replay_commands.h"
#include "backend/favorite_commands.h"
#include "backend/md_switch_commands.h"
#include "backend/query_commands.h"

void installNodeCommandHandlers() {
  installAccountCommands();
  installQueryCommands();
  installCsvReplayCommands();
  installMdSwitchCommands();
  installFavoriteCommands();
}
