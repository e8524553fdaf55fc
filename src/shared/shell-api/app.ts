import { invoke } from './core';

export const getAppVersion = () => invoke<string>('plugin:app|version', {});
