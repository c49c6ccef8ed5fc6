// Whether the window runs in advanced mode (the full export sheet, every format) or simple mode.

import { readSetting } from '../storage';

export const isAdvancedMode = (): boolean => readSetting('lv.advancedBar') === '1';
