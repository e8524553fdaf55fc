import { createRoot } from 'react-dom/client';
import { LauncherApp } from './app/LauncherApp';
import { installDragRegions } from './shell-api';
import './styles/fonts.css';
import './styles/theme.css';

installDragRegions();
createRoot(document.getElementById('root')!).render(<LauncherApp />);
