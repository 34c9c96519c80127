#pragma once
// Every frame of the channels goes out as it is written. With Nagle's algorithm a frame written while
// an earlier one is still unacknowledged waits for the peer's delayed acknowledgement (about 40 ms
// here), and the stream channel, read in one direction only, writes its events back to back (an
// order's reports, the funds after them). Included only by the websocketpp units (C++17).

#include <websocketpp/common/asio.hpp>
#include <websocketpp/common/connection_hdl.hpp>
#include <websocketpp/common/system_error.hpp>

// Sets TCP_NODELAY on each connection of the endpoint (server or client) once its socket is open.
template <class Endpoint>
void sendFramesWithoutDelay(Endpoint& endpoint) {
  endpoint.set_tcp_pre_init_handler([&endpoint](websocketpp::connection_hdl hdl) {
    websocketpp::lib::error_code ec;
    auto con = endpoint.get_con_from_hdl(hdl, ec);
    if (ec || !con) return;
    websocketpp::lib::asio::error_code ignored;  // without the option the channel still works, only slower
    con->get_raw_socket().set_option(websocketpp::lib::asio::ip::tcp::no_delay(true), ignored);
  });
}
