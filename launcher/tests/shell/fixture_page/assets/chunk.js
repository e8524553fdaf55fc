// A module loaded on demand; it imports the main script like the page's dialog chunk does.
import { marker } from './main.js';

export const chunkValue = marker + '+chunk';
