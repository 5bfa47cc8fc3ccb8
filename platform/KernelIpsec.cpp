/*
 * Probes the kernel for IPsec ESP support and for a TUN device. kernelHasEsp forks a child that
 * moves into a new network namespace and sends one XFRM_MSG_NEWSA netlink request there; the
 * child's exit code carries the answer back, 0 meaning the kernel acknowledged the association.
 * hasTunDevice only tries to open the TUN character device.
 */
#include "KernelIpsec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/xfrm.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vpn {

namespace {

// In the child: adds one ESP SA (AES-CBC, HMAC-SHA1, documentation addresses) in
// a fresh network namespace and reads the kernel's answer. 0 when it took it.
int tryEspAssociation()
{
    // Exit codes 2 to 7 each mark the step that failed; the parent only tells 0 from the rest.
    if (::unshare(CLONE_NEWNET) != 0)
        return 2;
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_XFRM);
    if (socket < 0)
        return 3;

    struct Request
    {
        nlmsghdr header;
        xfrm_usersa_info sa;
        // Room for the two algorithm attributes, placed at netlink's alignment directly after the
        // association.
        alignas(NLMSG_ALIGNTO) unsigned char attributes[256];
    } request{};
    request.header.nlmsg_type = XFRM_MSG_NEWSA;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request.sa.id.proto = IPPROTO_ESP;
    request.sa.id.spi = htonl(0x100);
    request.sa.id.daddr.a4 = htonl(0xC0000202); // 192.0.2.2
    request.sa.saddr.a4 = htonl(0xC0000201);    // 192.0.2.1
    request.sa.family = AF_INET;
    request.sa.mode = XFRM_MODE_TUNNEL;
    // Infinite limits keep the test association from being given byte or packet lifetimes.
    request.sa.lft.soft_byte_limit = XFRM_INF;
    request.sa.lft.hard_byte_limit = XFRM_INF;
    request.sa.lft.soft_packet_limit = XFRM_INF;
    request.sa.lft.hard_packet_limit = XFRM_INF;

    std::size_t used = 0;
    // Each attribute is an nlattr header, then an xfrm_algo and its key bytes; alg_key_len counts
    // bits, so 16 bytes give 128.
    const auto addAlgorithm = [&](unsigned short type, const char *name, unsigned keyBytes) {
        auto *attribute = reinterpret_cast<nlattr *>(request.attributes + used);
        auto *algorithm = reinterpret_cast<xfrm_algo *>(request.attributes + used + NLA_HDRLEN);
        std::strncpy(algorithm->alg_name, name, sizeof algorithm->alg_name - 1);
        algorithm->alg_key_len = keyBytes * 8;
        std::memset(algorithm->alg_key, 0x5a, keyBytes);
        attribute->nla_type = type;
        attribute->nla_len = static_cast<unsigned short>(NLA_HDRLEN + sizeof(xfrm_algo) + keyBytes);
        // used grows by the attribute length rounded up to 4: for AES 4 + 68 + 16 = 88, for SHA-1
        // 4 + 68 + 20 = 92.
        used += NLA_ALIGN(attribute->nla_len);
    };
    addAlgorithm(XFRMA_ALG_CRYPT, "cbc(aes)", 16);
    addAlgorithm(XFRMA_ALG_AUTH, "hmac(sha1)", 20);
    // The total covers header, association and both attributes: NLMSG_LENGTH of the association
    // plus 88 + 92.
    request.header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(sizeof(xfrm_usersa_info)) + used);

    // A zeroed nl_pid addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket, &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
        return 4;
    alignas(nlmsghdr) unsigned char answer[1024];
    const ssize_t got = ::recv(socket, answer, sizeof answer, 0);
    // With NLM_F_ACK the kernel answers with NLMSG_ERROR; an error field of 0 is the
    // acknowledgement, a negative errno a refusal.
    if (got < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))))
        return 5;
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    if (header->nlmsg_type != NLMSG_ERROR)
        return 6;
    const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(header));
    return error->error == 0 ? 0 : 7;
}

} // namespace

bool kernelHasEsp()
{
    // A child of its own: the namespace goes with it, and the caller's stays as it was.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(tryEspAssociation());
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure means no answer, counted
    // as no ESP.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child killed by a signal, or exiting with any code but 0, counts as no ESP.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasTunDevice()
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    // Only whether the open works matters; the descriptor is closed at once.
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace vpn
