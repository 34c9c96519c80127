#pragma once
// Installs every node-command handler group into the node command router (bootstrap calls it before
// the command server starts).
void installNodeCommandHandlers();
