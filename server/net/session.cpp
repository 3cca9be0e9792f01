// A client's session on the game server (see session.h).
#include "net/session.h"

#include <unistd.h>

namespace vlm {

void SessionConnection::clear() {
    if (fd >= 0) ::close(fd);
    *this = SessionConnection{};
}

} // namespace vlm
