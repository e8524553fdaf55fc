import { useCallback, useState } from 'react';
import { authConfirmPasswordReset, authResetPassword } from '../../shared/api/commands';
import { cleanErrorText } from '../../shared/api/cleanErrorText';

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

export interface PasswordResetForm {
  state: ResetState;
  update: (patch: Partial<ResetState>) => void;
  // Asks for the reset mail for `email`.
  requestReset: () => Promise<void>;
  // Sets the new password with the code from the mail.
  confirmReset: () => Promise<void>;
  // Leaves the code form for the sign-in fields.
  backToSignIn: () => void;
}

// The password-reset sub-flow of the sign-in screen: request a mail, then set a new password with
// the code from it. Its failures go to the sign-in form's error banner (`setError`). The screen
// holds it, so it survives a switch to registration and back.
export function usePasswordResetForm(
  email: string,
  setError: (e: string) => void,
): PasswordResetForm {
  const [state, setState] = useState<ResetState>(INITIAL_RESET);
  const update = useCallback(
    (patch: Partial<ResetState>) => setState((r) => ({ ...r, ...patch })),
    [],
  );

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

  const backToSignIn = () => {
    update({ step: 'sent' });
    setError('');
  };

  return { state, update, requestReset, confirmReset, backToSignIn };
}
