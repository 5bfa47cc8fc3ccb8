"""Drives the configurator, started as this (ordinary) user, through the
accessibility interface: cancel the password request of the first read, see the
window say so, save with a wrong and then the right password, decline replacing
the server's settings; then read the settings, save them and start and stop the
server with the rights already given."""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

PASSWORD = os.environ['E2E_PASSWORD']


def fail(message, app=None):
    print('FAILED:', message)
    if app is not None:
        a11y.dump(app)
    sys.exit(1)


def button(app, name):
    found = [n for n in a11y.walk(app)
             if n.name == name and n.getRoleName() == 'push button'
             and n.getState().contains(a11y.pyatspi.STATE_SHOWING)]
    return found[-1] if found else None


def wait_button(app, name, timeout=20):
    if not a11y.wait_for(lambda: button(app, name) is not None, timeout):
        fail('no button %r appeared' % name, app)
    return button(app, name)


def password_field(app):
    for n in a11y.walk(app):
        if n.getRoleName() == 'password text' and n.name == 'Password' \
                and n.getState().contains(a11y.pyatspi.STATE_SHOWING):
            return n
    return None


def has_text(app, fragment):
    return any(fragment in t for t in a11y.texts(app))


def answer_password(app, password):
    if not a11y.wait_for(lambda: password_field(app) is not None, 20):
        fail('the password dialog did not appear', app)
    a11y.set_text(password_field(app), password)
    a11y.act(wait_button(app, 'Authenticate'))


def main():
    log = open(os.path.join(os.environ['HOME'], 'tarnwick.log'), 'w')
    window = subprocess.Popen([sys.argv[1]], stdout=log, stderr=subprocess.STDOUT)
    try:
        app = a11y.app('tarnwick', timeout=60)

        # 1. The first read asks, in the program's own words, and we cancel.
        if not a11y.wait_for(lambda: password_field(app) is not None, 20):
            fail('the read did not ask for a password', app)
        if not has_text(app, 'to read the VPN server'):
            fail('the request does not say that it is for reading', app)
        a11y.act(wait_button(app, 'Cancel'))
        if not a11y.wait_for(lambda: has_text(app, 'could not be read'), 10):
            fail('the window does not say that the settings could not be read', app)
        if not has_text(app, 'cancelled'):
            fail('the window does not say why', app)
        shot = os.environ.get('E2E_SCREENSHOT')
        if shot:
            subprocess.run(['xwd', '-root', '-silent', '-out', shot], check=False)

        # 2. Save: a wrong password first, which the dialog must name, then the right one.
        a11y.act(wait_button(app, 'Save and install the settings'))
        answer_password(app, 'not-' + PASSWORD)
        if not a11y.wait_for(lambda: has_text(app, 'That password was wrong'), 20):
            fail('the dialog does not say that the password was wrong', app)
        answer_password(app, PASSWORD)

        # 3. The save asks before replacing what it never read; we decline.
        if not a11y.wait_for(lambda: has_text(app, 'never read'), 20):
            fail('the save did not ask before replacing the server settings', app)
        a11y.act(wait_button(app, 'Cancel'))
        if not a11y.wait_for(lambda: not has_text(app, 'never read'), 10):
            fail('the question did not go away', app)
        if window.poll() is not None:
            fail('the configurator ended during the round')

        # The caller checks that nothing was installed, then lets the round go on.
        home = os.environ['HOME']
        open(os.path.join(home, 'declined'), 'w').close()
        if not a11y.wait_for(lambda: os.path.exists(os.path.join(home, 'go-on')), 30):
            fail('the installed files were not checked')

        # 4. Re-read with the rights given for the save: no new question.
        a11y.act(wait_button(app, 'Re-read the installed settings'))
        if not a11y.wait_for(lambda: not has_text(app, 'could not be read'), 20):
            fail('the settings were not read with the rights given', app)
        if password_field(app) is not None:
            fail('the read asked for the password again', app)

        # 5. Save for real: the helper installs the files. This user cannot read
        # them, but sees the CHAP secrets file replaced.
        secrets = '/etc/ppp/chap-secrets'
        before = os.stat(secrets).st_ino
        a11y.act(wait_button(app, 'Save and install the settings'))
        if not a11y.wait_for(lambda: os.stat(secrets).st_ino != before, 20):
            fail('the save did not install the files', app)
        if has_text(app, 'could not be') or has_text(app, 'not saved'):
            fail('the save failed', app)

        # 6. ON starts the real daemon through the helper, OFF stops it.
        a11y.act(a11y.find(app, 'Start the VPN server'),
                 preferred=('Toggle', 'toggle', 'Press'))
        if not a11y.wait_for(lambda: 'VPN ON' in a11y.texts(app), 30):
            fail('ON did not start the server', app)
        a11y.act(a11y.find(app, 'Stop the VPN server'),
                 preferred=('Toggle', 'toggle', 'Press'))
        if not a11y.wait_for(lambda: 'VPN OFF' in a11y.texts(app), 30):
            fail('OFF did not stop the server', app)
        if has_text(app, 'could not be'):
            fail('starting or stopping said it failed', app)
        print('the window round passed')
    finally:
        window.send_signal(signal.SIGTERM)
        try:
            window.wait(5)
        except subprocess.TimeoutExpired:
            window.kill()
        log.close()
        sys.stdout.write(open(os.path.join(os.environ['HOME'], 'tarnwick.log')).read()[-3000:])


main()
