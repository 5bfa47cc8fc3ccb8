#pragma once

#include "CommandArguments.h"
#include "CommandSession.h"

#include <functional>

namespace tarnwick {

/// Gives the command its session when it needs one: only after its words were
/// understood, so a mistake in them asks for no rights and reads nothing.
using SessionSource = std::function<CommandSession &()>;

/// The commands. Each takes its words apart first and returns kBadUsage, with the
/// problem in `arguments`, when they are not usable.
int showCommand(CommandArguments &arguments, const SessionSource &session);
int setCommand(CommandArguments &arguments, const SessionSource &session);
int startCommand(CommandArguments &arguments, const SessionSource &session);
int stopCommand(CommandArguments &arguments, const SessionSource &session);
int statusCommand(CommandArguments &arguments, const SessionSource &session);
int logCommand(CommandArguments &arguments, const SessionSource &session);
int autoconfigCommand(CommandArguments &arguments, const SessionSource &session);
int addressesCommand(CommandArguments &arguments, const SessionSource &session);
int usersCommand(CommandArguments &arguments, const SessionSource &session);
int idCommand(CommandArguments &arguments, const SessionSource &session);
int exportCommand(CommandArguments &arguments, const SessionSource &session);
int importCommand(CommandArguments &arguments, const SessionSource &session);

} // namespace tarnwick
