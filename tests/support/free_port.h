#pragma once
// A loopback port that nothing listens on at the moment of asking: for servers a test starts
// and for addresses that must refuse connections.
#include <utility>  // boost 1.74 asio needs std::exchange declared first

#include <boost/asio.hpp>

namespace ludora::testing {

inline unsigned short free_loopback_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return probe.local_endpoint().port();
}

}  // namespace ludora::testing
