import { AnimatePresence, motion } from 'motion/react';
import { type FormEvent, useCallback, useState } from 'react';
import { authLogin, authRegister } from '../api/commands';
import { cleanErrorText } from '../api/cleanErrorText';
import { MARK_INNER, MARK_OUTLINE } from '../ui/ProductMark';
import { EASE_OUT_EXPO } from '../motion/easing';
import type { Session } from '../types';
import { FieldLabel } from '../ui/FieldLabel';
import { Collapsible } from '../ui/Collapsible';
import { ErrorNotice } from '../ui/ErrorNotice';
import { Pulsing } from '../ui/Pulsing';
import { INITIAL_RESET, PasswordResetPanel, type ResetState } from './PasswordResetPanel';
import {
  readRememberedLogin,
  rememberedEmail,
  scrubRememberedLogin,
  storeRememberedLogin,
} from './rememberedLogin';
import './LoginScreen.css';

type Mode = 'login' | 'register';

function openRemembered() {
  const entry = readRememberedLogin();
  scrubRememberedLogin(entry);
  return { email: rememberedEmail(entry), remember: entry !== null };
}

// Sign-in and registration, with the remembered e-mail and the password-reset sub-flow.
export function LoginScreen({ onLogin }: { onLogin: (session: Session) => void }) {
  const [initial] = useState(openRemembered);
  const [mode, setMode] = useState<Mode>('login');
  const [email, setEmail] = useState(initial.email);
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(initial.remember);
  const [displayName, setDisplayName] = useState('');
  const [error, setError] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [reset, setReset] = useState<ResetState>(INITIAL_RESET);
  const updateReset = useCallback(
    (patch: Partial<ResetState>) => setReset((r) => ({ ...r, ...patch })),
    [],
  );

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

  const registering = mode === 'register';
  // While a reset code is entered the sign-in fields step aside, so that the reset form fits the
  // card down to the smallest window; the form's error banner stays in view.
  const signInFields = registering || reset.step !== 'code';

  return (
    <div className="page login-screen">
      <motion.div
        initial={{ opacity: 0, x: -20 }}
        animate={{ opacity: 1, x: 0 }}
        transition={{ duration: 0.7, ease: EASE_OUT_EXPO }}
        className="login-intro"
      >
        <svg className="login-mark" width={52} height={52} viewBox="0 0 34 34" aria-hidden="true">
          <path d={MARK_OUTLINE} fill="none" stroke="var(--brass)" strokeWidth={1.1} />
          <path d={MARK_INNER} fill="rgba(232,163,61,0.18)" />
        </svg>
        <div className="login-kicker">FLEET COMMAND UPLINK</div>
        <h1 className="login-title">VELTRANE</h1>
        <p className="login-tagline">
          Capital ships. One galaxy.
          <br />
          Your fleet is waiting.
        </p>
      </motion.div>

      <motion.div
        initial={{ opacity: 0, x: 24 }}
        animate={{ opacity: 1, x: 0 }}
        transition={{ duration: 0.7, ease: EASE_OUT_EXPO, delay: 0.1 }}
        className="login-card-column"
      >
        <div className="plate plate-ticks login-card">
          <div className="login-card-body">
            <div className="section-label login-card-label">
              {registering ? 'New commission' : 'Boarding authorization'}
            </div>
            <div role="tablist" className="login-mode-switch">
              {(['login', 'register'] as const).map((m) => (
                <button
                  key={m}
                  type="button"
                  role="tab"
                  aria-selected={mode === m}
                  onClick={() => switchMode(m)}
                  className="login-mode-tab"
                >
                  {m === 'login' ? 'Sign In' : 'Register'}
                </button>
              ))}
            </div>

            <form className="login-stack" onSubmit={(e) => void submit(e)}>
              <Collapsible show={registering}>
                <FieldLabel htmlFor="login-name">Commander Name</FieldLabel>
                <input
                  id="login-name"
                  type="text"
                  placeholder="Admiral Vance"
                  autoComplete="username"
                  value={displayName}
                  onChange={(e) => setDisplayName(e.target.value)}
                />
              </Collapsible>
              <Collapsible show={signInFields} className="login-stack">
                <div>
                  <FieldLabel htmlFor="login-email">Email</FieldLabel>
                  <input
                    id="login-email"
                    type="email"
                    required
                    placeholder="commander@example.com"
                    autoComplete="email"
                    value={email}
                    onChange={(e) => setEmail(e.target.value)}
                  />
                </div>
                <div>
                  <FieldLabel htmlFor="login-password">Password</FieldLabel>
                  <input
                    id="login-password"
                    type="password"
                    required
                    minLength={8}
                    placeholder="••••••••"
                    autoComplete={registering ? 'new-password' : 'current-password'}
                    value={password}
                    onChange={(e) => setPassword(e.target.value)}
                  />
                </div>
              </Collapsible>
              <AnimatePresence>
                {error && (
                  <ErrorNotice key="error" fade>
                    {error}
                  </ErrorNotice>
                )}
              </AnimatePresence>
              <Collapsible show={signInFields} className="login-stack">
                <label className="login-remember">
                  <input
                    type="checkbox"
                    checked={remember}
                    onChange={(e) => setRemember(e.target.checked)}
                    className="login-remember-box"
                  />
                  Remember me on this device
                </label>
                <button
                  type="submit"
                  className="btn btn-primary login-submit"
                  disabled={submitting}
                >
                  {submitting ? (
                    <Pulsing>AUTHENTICATING</Pulsing>
                  ) : registering ? (
                    'ENLIST'
                  ) : (
                    'COME ABOARD'
                  )}
                </button>
              </Collapsible>
            </form>

            {!registering && (
              <PasswordResetPanel
                email={email}
                state={reset}
                update={updateReset}
                setError={setError}
              />
            )}
          </div>
        </div>
      </motion.div>
    </div>
  );
}
