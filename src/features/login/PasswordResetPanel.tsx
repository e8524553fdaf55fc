import { motion } from 'motion/react';
import { FieldLabel } from '../../shared/ui/FieldLabel';
import { Collapsible } from '../../shared/ui/Collapsible';
import { Pulsing } from '../../shared/ui/Pulsing';
import type { PasswordResetForm } from './usePasswordResetForm';
import './PasswordResetPanel.css';

const fadeIn = { initial: { opacity: 0 }, animate: { opacity: 1 }, transition: { duration: 0.25 } };

// The password-reset sub-flow's markup; its state and calls are the screen's (usePasswordResetForm).
export function PasswordResetPanel({ form }: { form: PasswordResetForm }) {
  const { state, update } = form;

  return (
    <div className="password-reset" data-step={state.step}>
      {state.step === 'offer' && (
        <button
          type="button"
          className="password-reset-link"
          onClick={() => void form.requestReset()}
        >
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
            onClick={() => void form.confirmReset()}
          >
            {state.resetting ? <Pulsing>RESETTING</Pulsing> : 'RESET PASSWORD'}
          </button>
          <button
            type="button"
            className="password-reset-link password-reset-back"
            onClick={form.backToSignIn}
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
