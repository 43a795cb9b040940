#pragma once

// A port on 127.0.0.1 that nothing listens on: one the system hands out as free, let go again.
int closedPort();
