// Whether something on this machine holds a local TCP port: the notification receiver's probe.
#pragma once

// True when binding the port on every interface fails because it is taken. Where binding is
// refused for want of privilege (a port below 1024 for an ordinary user), the bind tells
// nothing, and a connection to 127.0.0.1 at the port answers instead, within a second: a
// listener that neither takes nor refuses it by then counts as holding the port.
bool localPortInUse(int port);
