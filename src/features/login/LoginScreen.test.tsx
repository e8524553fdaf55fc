import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, sampleSession } from '../../test/fakeBridge';
import { LoginScreen } from './LoginScreen';

const KEY = 'kess_remembered_login';

function renderScreen(table: Parameters<typeof installFakeBridge>[0] = {}) {
  const bridge = installFakeBridge({
    login: () => sampleSession(),
    register: () => sampleSession(),
    ...table,
  });
  const onLogin = vi.fn();
  render(<LoginScreen onLogin={onLogin} />);
  return { bridge, onLogin };
}

const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label, { exact: true }), { target: { value } });
const submit = () =>
  act(
    async () => void fireEvent.submit(screen.getByRole('button', { name: /COME ABOARD|ENLIST/ })),
  );
const banner = () => screen.queryByRole('alert')?.textContent ?? '';

describe('LoginScreen', () => {
  it.each([
    [
      'an old entry with a password',
      '{"email":"a@b.c","password":"hunter22"}',
      'a@b.c',
      true,
      '{"email":"a@b.c"}',
    ],
    ['an entry with the e-mail only', '{"email":"a@b.c"}', 'a@b.c', true, '{"email":"a@b.c"}'],
    ['an entry without e-mail', '{"theme":"dark"}', '', true, '{"theme":"dark"}'],
    ['a password-only entry', '{"password":"x"}', '', true, '{}'],
    ['text that is not JSON', 'not json', '', false, 'not json'],
    ['a JSON null', 'null', '', false, 'null'],
  ])('opens with %s', (_label, stored, email, checked, after) => {
    localStorage.setItem(KEY, stored);
    renderScreen();
    expect(screen.getByLabelText('Email')).toHaveProperty('value', email);
    expect(screen.getByLabelText('Password')).toHaveProperty('value', '');
    expect(screen.getByRole('checkbox')).toHaveProperty('checked', checked);
    expect(localStorage.getItem(KEY)).toBe(after);
  });

  it('signs in, remembers the e-mail only and hands the session over', async () => {
    // One session value: two calls of sampleSession a second apart differ in expires_at.
    const session = sampleSession();
    const { bridge, onLogin } = renderScreen({ login: () => session });
    type('Email', 'pilot@example.com');
    type('Password', 'hunter2hunter2');
    fireEvent.click(screen.getByRole('checkbox'));
    await submit();
    expect(bridge.callsOf('login')).toEqual([
      { email: 'pilot@example.com', password: 'hunter2hunter2' },
    ]);
    expect(localStorage.getItem(KEY)).toBe('{"email":"pilot@example.com"}');
    expect(onLogin).toHaveBeenCalledWith(session);
  });

  it('forgets the remembered login after a sign-in with the box unchecked, keeps it after a failure', async () => {
    localStorage.setItem(KEY, '{"email":"pilot@example.com"}');
    const { bridge, onLogin } = renderScreen({
      login: () => {
        throw 'Error: Login failed. Please check your credentials and try again.';
      },
    });
    fireEvent.click(screen.getByRole('checkbox'));
    type('Password', 'hunter2hunter2');
    await submit();
    expect(banner()).toBe('Login failed. Please check your credentials and try again.');
    expect(localStorage.getItem(KEY)).toBe('{"email":"pilot@example.com"}');
    expect(onLogin).not.toHaveBeenCalled();

    bridge.set('login', () => sampleSession());
    await submit();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(onLogin).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a 7-character password', 'login', 'seven77', '', 'Password must be at least 8 characters'],
    [
      'a 7-character password when registering',
      'register',
      'seven77',
      'Vance',
      'Password must be at least 8 characters',
    ],
    ['a blank commander name', 'register', 'hunter2hunter2', '   ', 'Display name is required'],
    ['both faults', 'register', 'short', '  ', 'Password must be at least 8 characters'],
  ])('refuses %s without a command', async (_label, mode, password, name, message) => {
    const { bridge } = renderScreen();
    if (mode === 'register') {
      fireEvent.click(screen.getByRole('tab', { name: 'Register' }));
      type('Commander Name', name);
    }
    type('Email', 'pilot@example.com');
    type('Password', password);
    await submit();
    expect(banner()).toBe(message);
    expect(bridge.calls.filter((c) => c.name === 'login' || c.name === 'register')).toEqual([]);
  });

  it('registers with the commander name as typed and shows the button busy meanwhile', async () => {
    const reply = deferred();
    const { bridge, onLogin } = renderScreen({ register: () => reply.promise });
    fireEvent.click(screen.getByRole('tab', { name: 'Register' }));
    expect(screen.getByText('New commission')).toBeTruthy();
    type('Commander Name', '  Vance  ');
    type('Email', 'pilot@example.com');
    type('Password', 'hunter2hunter2');
    await submit();
    expect(screen.getByRole('button', { name: 'AUTHENTICATING' })).toHaveProperty('disabled', true);
    expect(bridge.callsOf('register')).toEqual([
      { email: 'pilot@example.com', password: 'hunter2hunter2', displayName: '  Vance  ' },
    ]);
    await act(async () => reply.resolve(sampleSession()));
    expect(onLogin).toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'ENLIST' })).toHaveProperty('disabled', false);
  });

  it('runs the password reset: request, code entry, checks and the trimmed code', async () => {
    const { bridge } = renderScreen({
      reset_password: () => null,
      confirm_password_reset: () => null,
    });
    fireEvent.click(screen.getByText('Forgot password?'));
    expect(banner()).toBe('Enter your email first');
    expect(bridge.callsOf('reset_password')).toEqual([]);

    type('Email', 'pilot@example.com');
    await act(async () => void fireEvent.click(screen.getByText('Forgot password?')));
    expect(banner()).toBe('');
    expect(bridge.callsOf('reset_password')).toEqual([{ email: 'pilot@example.com' }]);
    expect(screen.getByText('Reset link sent. Check your email.')).toBeTruthy();

    fireEvent.click(screen.getByText('I have a reset code'));
    const reset = () =>
      act(async () => void fireEvent.click(screen.getByRole('button', { name: 'RESET PASSWORD' })));
    await reset();
    expect(banner()).toBe('Reset code is required.');
    type('Reset Code', '  code-42  ');
    type('New Password', 'short');
    await reset();
    expect(banner()).toBe('Password must be at least 8 characters.');
    type('New Password', 'brand-new-pass');
    type('Confirm Password', 'brand-new-pasz');
    await reset();
    expect(banner()).toBe('Passwords do not match.');
    type('Confirm Password', 'brand-new-pass');
    await reset();
    expect(bridge.callsOf('confirm_password_reset')).toEqual([
      { token: 'code-42', newPassword: 'brand-new-pass' },
    ]);
    expect(screen.getByText('Password changed! You can now sign in.')).toBeTruthy();
    expect(screen.getByLabelText('Password')).toHaveProperty('value', '');
  });

  it('keeps the reset step across a switch to registration and back', async () => {
    renderScreen({ reset_password: () => null });
    type('Email', 'pilot@example.com');
    await act(async () => void fireEvent.click(screen.getByText('Forgot password?')));
    fireEvent.click(screen.getByRole('tab', { name: 'Register' }));
    expect(screen.queryByText('Reset link sent. Check your email.')).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Sign In' }));
    expect(screen.getByText('Reset link sent. Check your email.')).toBeTruthy();
  });
});
