import { AnimatePresence, motion } from 'motion/react';
import { MARK_INNER, MARK_OUTLINE } from '../../shared/ui/ProductMark';
import { EASE_OUT_EXPO } from '../../shared/motion/easing';
import type { Session } from '../../shared/types';
import { FieldLabel } from '../../shared/ui/FieldLabel';
import { Collapsible } from '../../shared/ui/Collapsible';
import { ErrorNotice } from '../../shared/ui/ErrorNotice';
import { Pulsing } from '../../shared/ui/Pulsing';
import { PasswordResetPanel } from './PasswordResetPanel';
import { usePasswordResetForm } from './usePasswordResetForm';
import { useSignInForm } from './useSignInForm';
import './LoginScreen.css';

// Sign-in and registration, with the remembered e-mail and the password-reset sub-flow.
export function LoginScreen({ onLogin }: { onLogin: (session: Session) => void }) {
  const form = useSignInForm(onLogin);
  const { mode, email, password, remember, displayName, error, submitting } = form;
  const reset = usePasswordResetForm(email, form.setError);

  const registering = mode === 'register';
  // While a reset code is entered the sign-in fields step aside, so that the reset form fits the
  // card down to the smallest window; the form's error banner stays in view.
  const signInFields = registering || reset.state.step !== 'code';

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
                  onClick={() => form.switchMode(m)}
                  className="login-mode-tab"
                >
                  {m === 'login' ? 'Sign In' : 'Register'}
                </button>
              ))}
            </div>

            <form className="login-stack" onSubmit={(e) => void form.submit(e)}>
              <Collapsible show={registering}>
                <FieldLabel htmlFor="login-name">Commander Name</FieldLabel>
                <input
                  id="login-name"
                  type="text"
                  placeholder="Admiral Vance"
                  autoComplete="username"
                  value={displayName}
                  onChange={(e) => form.setDisplayName(e.target.value)}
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
                    onChange={(e) => form.setEmail(e.target.value)}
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
                    onChange={(e) => form.setPassword(e.target.value)}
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
                    onChange={(e) => form.setRemember(e.target.checked)}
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

            {!registering && <PasswordResetPanel form={reset} />}
          </div>
        </div>
      </motion.div>
    </div>
  );
}
