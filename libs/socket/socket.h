// Socket: the game's networking library (libsocket.so in the game folder's DLL/). One non-blocking TCP
// connection per handle, a receive buffer framed in place by the caller's parse callback, and one
// outgoing packet under construction that is queued for sending in order. 16- and 32-bit fields are
// little-endian on the wire.
// Called by the client's Network module on its main thread; nothing here starts a thread.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SOCKET_API __attribute__((visibility("default")))

// The largest packet either peer accepts: the receive buffer never grows past it.
#define SOCKET_MAX_PACKET (16u * 1024u * 1024u)
// How long socket_connect waits for the server before giving up.
#define SOCKET_CONNECT_TIMEOUT_MS 5000

typedef struct s_socket* socket_handle;
typedef void (*socket_parsefunc)(void);

// A fresh, unconnected connection object.
SOCKET_API socket_handle socket_init(void);
// Connects to host (name or address) and port; 1 once the TCP connection is established, 0 on failure
// (unknown host, refused, or no answer within SOCKET_CONNECT_TIMEOUT_MS). A previous connection of the
// handle is closed first and its buffers emptied.
SOCKET_API int32_t socket_connect(socket_handle s, const char* host, uint16_t port);
// Adopts an already connected stream descriptor (a socketpair end, an accepted socket) as the connection,
// like a successful socket_connect. 1 on success, 0 when the descriptor cannot be made non-blocking.
SOCKET_API int32_t socket_attach(socket_handle s, int fd);
// The callback runs inside socket_listen whenever new bytes were received, and once more when the
// connection has ended (then socket_eof is nonzero).
SOCKET_API void socket_set_parsefunc(socket_handle s, socket_parsefunc parse);
// Sends what is queued and receives what has arrived, without waiting; calls the parse callback.
SOCKET_API void socket_listen(socket_handle s);
// Nonzero once the connection has ended: closed by the peer, failed, or a protocol error (more than
// SOCKET_MAX_PACKET bytes buffered without being skipped).
SOCKET_API uint8_t socket_eof(socket_handle s);
// Ends the connection at once (the caller found a protocol error): nothing more is sent or received,
// socket_eof becomes nonzero; the parse callback is not called for it.
SOCKET_API void socket_disconnect(socket_handle s);

// Receive buffer, relative to its front. Reads past the buffered bytes give 0.
SOCKET_API uint32_t socket_rfiforest(socket_handle s);
SOCKET_API uint8_t socket_rfifob(socket_handle s, uint32_t offset);
SOCKET_API uint16_t socket_rfifow(socket_handle s, uint32_t offset);
SOCKET_API uint32_t socket_rfifol(socket_handle s, uint32_t offset);
// Address of the byte at that offset, valid until the next skip or listen.
SOCKET_API const uint8_t* socket_rfifop(socket_handle s, uint32_t offset);
// Discards count bytes from the front (at most what is buffered).
SOCKET_API void socket_rfifoskip(socket_handle s, uint32_t count);
// Adds bytes to the receive buffer as if they had arrived, then runs the parse callback: a peer in the
// same process (benchmarks, fuzzing). Returns the number of bytes taken (the buffer stays within
// SOCKET_MAX_PACKET).
SOCKET_API uint32_t socket_feed(socket_handle s, const void* data, uint32_t count);

// The packet under construction, relative to its start. Writes that would end past SOCKET_MAX_PACKET
// are ignored; bytes never written are zero.
SOCKET_API void socket_wfifob(socket_handle s, uint32_t offset, uint8_t value);
SOCKET_API void socket_wfifow(socket_handle s, uint32_t offset, uint16_t value);
SOCKET_API void socket_wfifol(socket_handle s, uint32_t offset, uint32_t value);
SOCKET_API void socket_wfifop(socket_handle s, uint32_t offset, const void* data, uint32_t count);
// Queues the first count bytes of the packet under construction after the earlier ones, then clears it
// so that no byte of this packet reaches the next. Dropped when not connected.
SOCKET_API void socket_wfifoset(socket_handle s, uint32_t count);
// Bytes queued and not yet handed to the system; 0 once the connection has ended (what was still
// queued then is dropped).
SOCKET_API uint32_t socket_wfifopending(socket_handle s);

// Ends every connection of the library; called once at exit before socket_free.
SOCKET_API void socket_close(void);
// Releases the connection object (closing its connection).
SOCKET_API void socket_free(socket_handle s);

#ifdef __cplusplus
}
#endif
