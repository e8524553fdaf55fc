import { type FormEvent, useState } from 'react';
import { authLogin, authRegister } from '../../shared/api/commands';
import { cleanErrorText } from '../../shared/api/cleanErrorText';
import type { Session } from '../../shared/types';
import {
  readRememberedLogin,
  rememberedEmail,
  scrubRememberedLogin,
  storeRememberedLogin,
} from './rememberedLogin';

export type Mode = 'login' | 'register';

function openRemembered() {
  const entry = readRememberedLogin();
  scrubRememberedLogin(entry);
  return { email: rememberedEmail(entry), remember: entry !== null };
}

// The sign-in and registration form: its fields (the e-mail remembered from the last sign-in),
// its checks, the call to the server and the form's one error text.
export function useSignInForm(onLogin: (session: Session) => void) {
  const [initial] = useState(openRemembered);
  const [mode, setMode] = useState<Mode>('login');
  const [email, setEmail] = useState(initial.email);
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(initial.remember);
  const [displayName, setDisplayName] = useState('');
  const [error, setError] = useState('');
  const [submitting, setSubmitting] = useState(false);

  const switchMode = (m: Mode) => {
    setMode(m);
    setError('');
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError('');
    setSubmitting(true);
    try {
      if (password.length < 8) {
        setError('Password must be at least 8 characters');
        return;
      }
      if (mode === 'register' && displayName.trim() === '') {
        setError('Display name is required');
        return;
      }
      const rememberAtSubmit = remember;
      const session =
        mode === 'login'
          ? await authLogin(email, password)
          : await authRegister(email, password, displayName);
      storeRememberedLogin(rememberAtSubmit, email);
      onLogin(session);
    } catch (err) {
      setError(cleanErrorText(err));
    } finally {
      setSubmitting(false);
    }
  };

  return {
    mode,
    email,
    password,
    remember,
    displayName,
    error,
    submitting,
    setEmail,
    setPassword,
    setRemember,
    setDisplayName,
    setError,
    switchMode,
    submit,
  };
}
