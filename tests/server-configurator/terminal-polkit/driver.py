"""Plays the people at a terminal with no desktop agent: runs Tarnwick's commands
as a given account on a pseudo-terminal of their own and answers each password
prompt, whoever asks (polkit's text agent or Tarnwick's own sudo prompt), from a
list; then checks what was asked, said and done.

    driver.py TARNWICK ADMIN OTHER PASSWORD    (as root, inside round.sh)
"""
import os
import pty
import re
import select
import sys
import termios
import time

TARNWICK, ADMIN, OTHER, PASSWORD = sys.argv[1:5]
# polkit's text agent ends its question with "Password: ", Tarnwick's sudo prompt
# with "Password of NAME: ".
PROMPT = re.compile(rb'Password(?: of [^\n:]*)?:\s*$')
# Only for a command that hangs: every wait below ends on what the command does.
DEADLINE = 90
failures = []


def run(account, words, answers):
    """The command's whole terminal text, its exit status and the prompts seen."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv('/usr/bin/setpriv', [
            'setpriv', '--reuid', account, '--regid', account, '--init-groups', '--reset-env',
            '/usr/bin/env', 'ASAN_OPTIONS=detect_leaks=0', 'LC_ALL=C.UTF-8', TARNWICK] + words)
    answers = list(answers)
    text, pending, prompts = b'', b'', []
    end = time.monotonic() + DEADLINE
    while True:
        left = end - time.monotonic()
        if left <= 0:
            os.kill(pid, 9)
            failures.append('%s %s: no end within %d s' % (account, ' '.join(words), DEADLINE))
            break
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:  # the terminal's other end closed: the command ended
            break
        if not data:
            break
        text += data
        pending += data
        if PROMPT.search(pending):
            prompts.append(pending.decode(errors='replace').strip().splitlines()[-1])
            pending = b''
            # A person types once the question is there; the asker may print it
            # before it turns echo off (and flushes what was typed), so the answer
            # waits for that.
            while termios.tcgetattr(fd)[3] & termios.ECHO and time.monotonic() < end:
                select.select([], [], [], 0.01)
            os.write(fd, (answers.pop(0) if answers else '').encode() + b'\n')
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return text.decode(errors='replace'), os.waitstatus_to_exitcode(status), prompts


def expect(condition, what, text):
    if not condition:
        failures.append(what + '\n--- terminal ---\n' + text + '\n---')


def case(name, account, words, answers, check):
    text, status, prompts = run(account, words, answers)
    print('%s: exit %d, prompts %r' % (name, status, prompts))
    print('    ' + text.strip()[-400:].replace('\n', '\n    '))
    check(text, status, prompts)


def right_password(text, status, prompts):
    expect(status == 0, 'the right password did not read the configuration', text)
    expect(len(prompts) == 1, 'the right password was asked %d times' % len(prompts), text)
    expect('Accounts:' in text and 'anna' in text and 'marek' in text,
           "the server's configuration was not shown", text)
    expect('Error' not in text, 'a tool\'s complaint reached the terminal', text)


def one_action_with_secrets(text, status, prompts):
    # The read, the shared secret and the account passwords: several helper runs,
    # one password.
    expect(status == 0, 'show --secrets failed', text)
    expect(len(prompts) == 1, 'show --secrets asked %d times' % len(prompts), text)
    expect('Shared secret: installed-secret' in text, 'the shared secret was not shown', text)
    expect('kT4mWq9ZrB2xLs7Hn3Dv' in text, 'the passwords were not shown', text)


def saves(text, status, prompts):
    expect(status == 0, 'users add did not save', text)
    expect(len(prompts) == 1, 'one save asked %d times' % len(prompts), text)


def wrong_password(text, status, prompts):
    expect(status != 0, 'a wrong password was reported as success', text)
    expect(1 <= len(prompts) <= 3, 'a wrong password was asked %d times' % len(prompts), text)
    expect(not any(' of ' in p for p in prompts), 'sudo asked on top of polkit', text)
    expect('password was wrong' in text, 'the message does not say the password was wrong', text)
    expect('Re-read' not in text and 'window' not in text,
           "the command line speaks of the window's buttons", text)


def not_an_administrator(text, status, prompts):
    expect(status != 0, 'an ordinary account was given rights', text)
    expect(not prompts, 'an ordinary account was asked for a password: %r' % prompts, text)
    expect('may not administer' in text, 'the account is not told that it may not administer',
           text)


case('right password', ADMIN, ['show'], [PASSWORD], right_password)
case('one action, several steps', ADMIN, ['show', '--secrets'], [PASSWORD],
     one_action_with_secrets)
secrets = '/etc/ppp/chap-secrets'
before = os.stat(secrets).st_ino
case('a save', ADMIN, ['users', 'add'], [PASSWORD], saves)
expect(os.stat(secrets).st_ino != before, 'the save did not install the accounts', '')
case('wrong password', ADMIN, ['show'], ['wrong-1', 'wrong-2', 'wrong-3', 'wrong-4'],
     wrong_password)
case('not an administrator', OTHER, ['show'], [PASSWORD], not_an_administrator)

if failures:
    print('FAILED:\n' + '\n'.join(failures))
    sys.exit(1)
print('the terminal round with a real polkit passed')
