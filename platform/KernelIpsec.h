#pragma once

namespace vpn {

/// Whether this kernel encrypts ESP itself: asks it to take an ESP security
/// association in a network namespace of its own, made for the question and gone
/// with it, so nothing on the machine changes. Needs root (creating namespaces);
/// false when the answer cannot be had.
bool kernelHasEsp();

/// Whether a TUN device can be opened (/dev/net/tun), for ESP in user space.
bool hasTunDevice();

} // namespace vpn
