#pragma once

#include "PrivilegedExecutor.h"

namespace vpn {

/// Runs the privileged helper as the current user and pretends an administrator was
/// asked.
/// Tests and the demo use it; it can be told to refuse every request, to turn the
/// account away, or to want a password from a prompt.
class PrivilegedExecutorSandbox : public PrivilegedExecutor
{
public:
    enum class Answer {
        Grant,       ///< as if the administrator agreed at once
        Cancel,      ///< as if every request were cancelled
        NotAllowed,  ///< as if this account could not administer the machine
        AskPassword, ///< asks the prompt, up to three tries, for expectedPassword
    };

    explicit PrivilegedExecutorSandbox(bool refuse = false)
        : m_answer(refuse ? Answer::Cancel : Answer::Grant)
    {
    }

    void setRefuse(bool refuse) { m_answer = refuse ? Answer::Cancel : Answer::Grant; }
    void setAnswer(Answer answer) { m_answer = answer; }
    /// For Answer::AskPassword: the prompt to ask and the password it must give.
    void setPasswordPrompt(PasswordPrompt *prompt, std::string expectedPassword)
    {
        m_prompt = prompt;
        m_expectedPassword = std::move(expectedPassword);
    }
    bool hasRights() const { return m_hasRights; }

    bool createAuthorization() override;
    void freeAuthorization() override;
    bool acquireRights() override;
    int passwordRequests() const override { return m_passwordRequests; }
    /// The helper to run; by default the one built beside the program.
    void setHelperProgram(std::string program) { m_helper = std::move(program); }

protected:
    ChildProcess startHelper(const std::vector<std::string> &words,
                             const std::string &input) override;

private:
    bool askForPassword();

    Answer m_answer = Answer::Grant;
    PasswordPrompt *m_prompt = nullptr;
    std::string m_expectedPassword;
    bool m_hasRights = false;
    int m_passwordRequests = 0;
    std::string m_helper = privilegedHelperProgram();
};

} // namespace vpn
