// The icons of notification categories and policies, shared by the notification centre, the toasts
// and the settings list.

import {
  AppWindow, Bell, BellOff, Camera, Clipboard, EyeOff, FileText, HardDrive, OctagonAlert, Save, ScanText, Share2, Undo2, type LucideIcon,
} from 'lucide-react';
import type { Category, Policy } from '../notify/categories';

export const CATEGORY_ICONS: Readonly<Record<Category, LucideIcon>> = {
  save: Save,
  capture: Camera,
  clipboard: Clipboard,
  edit: Undo2,
  'file-change': HardDrive,
  pdf: FileText,
  share: Share2,
  text: ScanText,
  app: AppWindow,
  error: OctagonAlert,
};

export const POLICY_ICONS: Readonly<Record<Policy, LucideIcon>> = {
  show: Bell,
  mute: BellOff,
  hide: EyeOff,
};
