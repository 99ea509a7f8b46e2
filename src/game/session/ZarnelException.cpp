/*
 * Passes the fixed kMessage to std::runtime_error, then logs it as an error.
 */
#include "game/session/ZarnelException.hpp"

#include "platform/core/Log.hpp"

namespace game {

ZarnelException::ZarnelException() : std::runtime_error(kMessage) { engine::Log::Error(kMessage); }

} // namespace game
