/*
 * Runs the tests as root in fresh mount, network and process namespaces, with vpnd installed over
 * an overlay of /usr/sbin, so nothing changes on the machine. enterPrivateSystem leaves a waiting
 * parent outside and forks a process 1 that prepares the namespace through setUp and reaps
 * orphans. Process 1 then forks a runner, which alone returns to the caller to run the tests. The
 * two globals keep, for inside and whyNotInside, whether the runner got a working system and why
 * not.
 */
#include "PrivateSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace systemtest {

namespace fs = std::filesystem;

namespace {

bool g_inside = false;
std::string g_whyNot = "the private system was not set up";

std::string failed(const std::string &what)
{
    // Reads errno at once, so it must be called straight after the failing call.
    return what + ": " + std::strerror(errno);
}

// "" when done, else why not.
std::string mountTmpfs(const char *target, const char *mode)
{
    const std::string options = std::string("mode=") + mode;
    if (::mount("tmpfs", target, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return failed(std::string("tmpfs on ") + target);
    return {};
}

// The folder as it is, with every change written to the scratch tmpfs instead.
std::string mountOverlay(const fs::path &folder, const fs::path &scratch, const std::string &name)
{
    // Both folders sit on the scratch tmpfs, since overlayfs needs its upper and work folders on
    // one filesystem; errors creating them are left for the mount to report.
    const fs::path upper = scratch / (name + "-changes");
    const fs::path work = scratch / (name + "-work");
    std::error_code error;
    fs::create_directories(upper, error);
    fs::create_directories(work, error);
    const std::string options =
        "lowerdir=" + folder.string() + ",upperdir=" + upper.string() + ",workdir=" + work.string();
    if (::mount("overlay", folder.c_str(), "overlay", 0, options.c_str()) != 0)
        return failed("overlay on " + folder.string());
    return {};
}

std::string bringLoopbackUp()
{
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return failed("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string why;
    if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0)
        why = failed("reading the flags of lo");
    // If reading the flags failed, why is already set and the write below is skipped.
    request.ifr_flags |= IFF_UP;
    if (why.empty() && ::ioctl(sock, SIOCSIFFLAGS, &request) != 0)
        why = failed("bringing lo up");
    ::close(sock);
    return why;
}

std::string setUp(const fs::path &scratch, const fs::path &builtVpnd)
{
    // Nothing mounted from here on reaches the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    // The process namespace is new, so a fresh /proc shows its processes, not the machine's.
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return failed("a /proc of the namespace");
    // A braced list evaluates its elements left to right before the loop, so every step runs in
    // that order even after one fails, and the first reason is returned; the scratch tmpfs
    // precedes the overlays that use it.
    for (const auto &why :
         {mountTmpfs(scratch.c_str(), "0700"), mountOverlay("/etc", scratch, "etc"),
          mountOverlay("/usr/sbin", scratch, "sbin"), mountTmpfs("/run", "0755"),
          mountTmpfs("/var/log", "0755"), bringLoopbackUp()}) {
        if (!why.empty())
            return why;
    }
    std::error_code error;
    const fs::path installed = "/usr/sbin/vpnd";
    if (!fs::copy_file(builtVpnd, installed, fs::copy_options::overwrite_existing, error))
        return "installing " + builtVpnd.string() + " as /usr/sbin/vpnd: " + error.message();
    ::chmod(installed.c_str(), 0755);
    return {};
}

int exitStatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A killed process gives 128 plus its signal, as shells do: SIGKILL gives 128 + 9 = 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

// No value means carry on, either outside with a reason kept or as the runner; a number means this
// process should exit with it.
std::optional<int> enterPrivateSystem(const fs::path &builtVpnd)
{
    if (::geteuid() != 0) {
        g_whyNot = "needs root (network, mount and process namespaces)";
        return std::nullopt;
    }
    std::string pattern = (fs::temp_directory_path() / "vpnd-system-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        g_whyNot = failed("a scratch folder");
        return std::nullopt;
    }
    const fs::path scratch = pattern;
    // The caller stays in its old process namespace; only its next child becomes process 1 of the
    // new one.
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID) != 0) {
        g_whyNot = failed("new namespaces");
        ::rmdir(scratch.c_str());
        return std::nullopt;
    }
    // Flushed so buffered output is not written twice, once by each side of the fork.
    std::fflush(nullptr);
    const pid_t init = ::fork();
    if (init < 0) {
        std::perror("fork");
        return 1;
    }
    if (init > 0) {
        // Only waits. It shares the new mount namespace, which goes with it; the
        // scratch folder on the machine's side stays behind unless emptied here.
        int status = 0;
        while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        ::umount2(scratch.c_str(), MNT_DETACH);
        ::rmdir(scratch.c_str());
        return exitStatusOf(status);
    }

    // Process 1 of the namespace: its end ends every process in it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string why = setUp(scratch, builtVpnd);
    std::fflush(nullptr);
    const pid_t runner = ::fork();
    if (runner < 0) {
        std::perror("fork");
        ::_exit(1);
    }
    // The runner returns even after a failed set-up, with inside false and the reason kept.
    if (runner == 0) {
        g_inside = why.empty();
        g_whyNot = why.empty() ? std::string() : "the private system could not be set up: " + why;
        return std::nullopt;
    }
    // Engines that outlive their parents end up here: reap them until the tests end.
    for (;;) {
        int status = 0;
        // Collects any child, including orphans handed to process 1, until the runner ends.
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == runner)
            ::_exit(exitStatusOf(status));
        if (ended < 0 && errno != EINTR)
            ::_exit(1);
    }
}

bool inside()
{
    return g_inside;
}

const std::string &whyNotInside()
{
    return g_whyNot;
}

} // namespace systemtest
