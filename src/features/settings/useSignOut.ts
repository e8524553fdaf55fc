import { useRef } from 'react';
import { useCommand } from '../../shared/hooks/useCommand';

// The sign-out waits for the server's answer (up to the client's time limit): `signingOut` lets
// the button show that it works, and nothing more is sent until then.
export function useSignOut(onLogout: () => void | Promise<void>) {
  const started = useRef(false);
  const signOut = useCommand(async () => onLogout());
  const logOut = async () => {
    if (started.current) return;
    started.current = true;
    const outcome = await signOut.run();
    started.current = false;
    if (!outcome.ok) throw outcome.error;
  };
  return { signingOut: signOut.pending, logOut };
}
