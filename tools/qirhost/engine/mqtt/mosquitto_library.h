// libmosquitto asks to be set up once in a process before its first client: the publisher does it, and so
// does any other client of the library in the same process (a test's subscriber).
#pragma once

namespace qirhost::mqtt {

void mosquitto_library_ready();

}  // namespace qirhost::mqtt
