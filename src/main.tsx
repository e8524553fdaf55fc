// The font faces come first in the built stylesheet, then the theme, then component styles.
import './styles/fonts.css';
import './styles/theme.css';
import { createRoot } from 'react-dom/client';
import { LauncherApp } from './app/LauncherApp';
import { installDragRegions } from './shared/shell-api';

installDragRegions();
createRoot(document.getElementById('root')!).render(<LauncherApp />);
