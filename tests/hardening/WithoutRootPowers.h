#pragma once

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace hardening {

// The user whom file permissions bind when the tests run as root: "nobody".
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};

inline UnprivilegedUser unprivilegedUser()
{
    const passwd* user = ::getpwnam("nobody");
    return user != nullptr ? UnprivilegedUser{user->pw_uid, user->pw_gid} : UnprivilegedUser{65534, 65534};
}

// While alive, the process's real and effective ids are those of the user
// "nobody", so that file permissions apply even when the tests run as root
// (root could read and write anything). The saved id stays root, so the
// destructor can take the ids back. Run as another user, nothing changes.
// active() is false where ids cannot change; reason() then says why.
class WithoutRootPowers {
public:
    WithoutRootPowers()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        const UnprivilegedUser user = unprivilegedUser();
        if (::setresgid(user.gid, user.gid, 0) != 0) {
            reason_ = std::string("running as root and the group id cannot change: ") + std::strerror(errno);
            return;
        }
        if (::setresuid(user.uid, user.uid, 0) != 0) {
            reason_ = std::string("running as root and the user id cannot change: ") + std::strerror(errno);
            ::setresgid(0, 0, 0);
            return;
        }
        active_ = dropped_ = true;
    }
    ~WithoutRootPowers()
    {
        if (dropped_) {
            EXPECT_EQ(::setresuid(0, 0, 0), 0);
            EXPECT_EQ(::setresgid(0, 0, 0), 0);
        }
    }
    WithoutRootPowers(const WithoutRootPowers&) = delete;
    WithoutRootPowers& operator=(const WithoutRootPowers&) = delete;

    bool active() const { return active_; }
    const std::string& reason() const { return reason_; }

private:
    bool active_ = false;
    bool dropped_ = false;
    std::string reason_;
};

// Run as root: gives `path` and everything below it to the user "nobody", so
// that its permission bits bind that user as their owner once the ids are
// dropped. Does nothing for any other user.
inline void handToUnprivilegedUser(const std::filesystem::path& path)
{
    if (::geteuid() != 0) {
        return;
    }
    const UnprivilegedUser user = unprivilegedUser();
    const auto give = [&](const std::filesystem::path& p) { ::lchown(p.c_str(), user.uid, user.gid); };
    give(path);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        give(entry.path());
    }
}

} // namespace hardening
