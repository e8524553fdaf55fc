import { motion } from 'motion/react';
import { authConfirmPasswordReset, authResetPassword } from '../api/commands';
import { cleanErrorText } from '../api/cleanErrorText';
import { FieldLabel } from '../ui/FieldLabel';
import { Collapsible } from '../ui/Collapsible';
import { Pulsing } from '../ui/Pulsing';
import './PasswordResetPanel.css';

export type ResetStep = 'offer' | 'sent' | 'code' | 'changed';

export interface ResetState {
  step: ResetStep;
  code: string;
  newPassword: string;
  confirmation: string;
  resetting: boolean;
}

export const INITIAL_RESET: ResetState = {
  step: 'offer',
  code: '',
  newPassword: '',
  confirmation: '',
  resetting: false,
};

const fadeIn = { initial: { opacity: 0 }, animate: { opacity: 1 }, transition: { duration: 0.25 } };

// The password-reset sub-flow of the sign-in screen: request a mail, then set a new password with
// the code from it. Its state lives in the screen, so it survives a switch to registration and back.
export function PasswordResetPanel({
  email,
  state,
  update,
  setError,
}: {
  email: string;
  state: ResetState;
  update: (patch: Partial<ResetState>) => void;
  setError: (e: string) => void;
}) {
  const requestReset = async () => {
    if (email.trim() === '') {
      setError('Enter your email first');
      return;
    }
    setError('');
    try {
      await authResetPassword(email);
      update({ step: 'sent' });
    } catch (e) {
      setError(cleanErrorText(e));
    }
  };

  const confirmReset = async () => {
    setError('');
    const token = state.code.trim();
    if (token === '') return setError('Reset code is required.');
    if (state.newPassword.length < 8) return setError('Password must be at least 8 characters.');
    if (state.newPassword !== state.confirmation) return setError('Passwords do not match.');
    update({ resetting: true });
    try {
      await authConfirmPasswordReset(token, state.newPassword);
      update({ step: 'changed', code: '', newPassword: '', confirmation: '', resetting: false });
    } catch (e) {
      setError(cleanErrorText(e));
      update({ resetting: false });
    }
  };

  return (
    <div className="password-reset" data-step={state.step}>
      {state.step === 'offer' && (
        <button type="button" className="password-reset-link" onClick={() => void requestReset()}>
          Forgot password?
        </button>
      )}
      {state.step === 'sent' && (
        <motion.div {...fadeIn} className="password-reset-sent">
          <div className="password-reset-notice">Reset link sent. Check your email.</div>
          <button
            type="button"
            className="password-reset-link password-reset-code-link"
            onClick={() => update({ step: 'code' })}
          >
            I have a reset code
          </button>
        </motion.div>
      )}
      <Collapsible show={state.step === 'code'} duration={0.3} collapseOnExit={false}>
        <div className="password-reset-code-form">
          <div className="password-reset-notice">Paste the reset code from your email below.</div>
          <div>
            <FieldLabel htmlFor="reset-code">Reset Code</FieldLabel>
            <input
              id="reset-code"
              type="text"
              placeholder="Paste code from email"
              autoComplete="off"
              className="password-reset-code"
              value={state.code}
              onChange={(e) => update({ code: e.target.value })}
            />
          </div>
          <div>
            <FieldLabel htmlFor="reset-new-password">New Password</FieldLabel>
            <input
              id="reset-new-password"
              type="password"
              placeholder="••••••••"
              autoComplete="new-password"
              minLength={8}
              value={state.newPassword}
              onChange={(e) => update({ newPassword: e.target.value })}
            />
          </div>
          <div>
            <FieldLabel htmlFor="reset-confirm-password">Confirm Password</FieldLabel>
            <input
              id="reset-confirm-password"
              type="password"
              placeholder="••••••••"
              autoComplete="new-password"
              minLength={8}
              value={state.confirmation}
              onChange={(e) => update({ confirmation: e.target.value })}
            />
          </div>
          <button
            type="button"
            className="btn btn-primary password-reset-submit"
            disabled={state.resetting}
            onClick={() => void confirmReset()}
          >
            {state.resetting ? <Pulsing>RESETTING</Pulsing> : 'RESET PASSWORD'}
          </button>
          <button
            type="button"
            className="password-reset-link password-reset-back"
            onClick={() => {
              update({ step: 'sent' });
              setError('');
            }}
          >
            Back to sign in
          </button>
        </div>
      </Collapsible>
      {state.step === 'changed' && (
        <motion.div {...fadeIn} className="password-reset-notice password-reset-changed">
          Password changed! You can now sign in.
        </motion.div>
      )}
    </div>
  );
}
