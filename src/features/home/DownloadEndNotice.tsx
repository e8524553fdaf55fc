import { useEffect } from 'react';
import { useToast } from '../../stores/toast/toastContext';
import { joinRunningGameWork, onDownloadSuccess } from '../../stores/gameWork/downloadTracker';

export const DOWNLOAD_DONE_TEXT = 'Game installed. Ready to engage.';

// Lives as long as the page: picks up game work the launcher already runs when the page opens,
// and tells the player when a download has ended well, whichever view is shown.
export function DownloadEndNotice() {
  const { addToast } = useToast();
  useEffect(() => onDownloadSuccess(() => addToast(DOWNLOAD_DONE_TEXT, 'success')), [addToast]);
  useEffect(() => void joinRunningGameWork(), []);
  return null;
}
