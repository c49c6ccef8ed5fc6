// The tool palette beside the stage: the drawing tools (with their variants), and the colour, border
// and size wells of the current tool or selection.

import { useCallback, useRef, useState, type CSSProperties, type PointerEvent } from 'react';
import { t } from '../../i18n';
import { SizeChooser, SizeGlyph } from '../../main/SizeChooser';
import { sizeContext, sizeGlyph } from '../../main/sizeGlyphs';
import { TOOL_ICONS } from '../../icons/toolIcons';
import { BORDERS, COLOURS, TOOLS, type NamedColour, type ToolId } from '../editor/style';
import type { Annotation, Color } from '../geometry/types';
import { ColourPicker } from './ColourPicker';
import { hexOf, isDarkInk, isLightInk } from './colourModel';
import { Popover } from './Popover';
import type { ToolHost } from './toolHost';
import { fillApplies, VARIANTS } from './variants';
import './palette.css';

const PALETTE_TOOLS: readonly ToolId[] = ['arrow', 'text', 'shape', 'pen', 'redact', 'crop'];
const HOLD_MS = 420;
// A click this close to a tool's bottom-right corner opens its variants; measured as a distance, so that
// the middle of a small button still chooses the tool.
const CORNER_PX = 16;
const MAX_COLUMNS = 6;

const css = (c: Color) => `rgba(${c.r}, ${c.g}, ${c.b}, ${c.a / 255})`;
const sameColour = (a: Color, b: Color) => a.r === b.r && a.g === b.g && a.b === b.b && a.a === b.a;

type Open = { kind: 'variants'; tool: ToolId } | { kind: 'colour' | 'border' | 'size' } | { kind: 'picker'; target: 'color' | 'outline' } | null;

export function ToolPalette({ host, hints, selected }: {
  host: ToolHost;
  // Shortcut hints are on: tool titles name their keys.
  hints: boolean;
  // The first selected annotation, whose style the wells show.
  selected: Annotation | null;
}) {
  const [open, setOpen] = useState<Open>(null);
  const close = useCallback(() => setOpen(null), []);
  const root = useRef<HTMLDivElement>(null);
  const off = !host.picture;
  const { style } = host;
  const accent: CSSProperties = { ['--tool-accent' as string]: css(style.color) };

  return (
    <div ref={root} className="lv-tool-palette" role="toolbar" aria-label={t('Annotation tools')} aria-orientation="vertical" style={accent}
      data-dark-ink={isDarkInk(style.color) || undefined} data-light-ink={isLightInk(style.color) || undefined}>
      {PALETTE_TOOLS.map((tool) => (
        <ToolButton key={tool} tool={tool} host={host} hints={hints} off={off}
          variantsOpen={open?.kind === 'variants' && open.tool === tool} openVariants={() => setOpen({ kind: 'variants', tool })} close={close} />
      ))}
      <Well kind="colour" label={t('Colour')} off={off} open={open} setOpen={setOpen} swatch={style.color}>
        <ColourGrid colours={COLOURS} current={style.color} pick={(color) => host.setStyle({ color })} close={close}
          custom={() => setOpen({ kind: 'picker', target: 'color' })} eyedropper={() => (close(), host.pickFromImage())} />
      </Well>
      <Well kind="border" label={t('Border')} off={off} open={open} setOpen={setOpen} swatch={style.outline} ring>
        <ColourGrid colours={BORDERS} current={style.outline} pick={(outline) => host.setStyle({ outline })} close={close}
          custom={() => setOpen({ kind: 'picker', target: 'outline' })} eyedropper={() => (close(), host.pickFromImage())} />
      </Well>
      <SizeWell host={host} selected={selected} off={off} open={open} setOpen={setOpen} close={close} />
      {open?.kind === 'picker' && (
        <Popover anchor={root} label={t('Custom colour')} role="dialog" onClose={close}>
          <ColourPicker colour={style[open.target]} onApply={(c) => host.setStyle({ [open.target]: c })} onClose={close}
            onPickFromImage={() => (close(), host.pickFromImage())} />
        </Popover>
      )}
    </div>
  );
}

function ToolButton({ tool, host, hints, off, variantsOpen, openVariants, close }: {
  tool: ToolId;
  host: ToolHost;
  hints: boolean;
  off: boolean;
  variantsOpen: boolean;
  openVariants: () => void;
  close: () => void;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const hold = useRef<ReturnType<typeof setTimeout> | null>(null);
  const held = useRef(false);
  const entry = TOOLS.find((x) => x.id === tool)!;
  const Icon = TOOL_ICONS[tool];
  const variants = tool === 'shape' || tool === 'pen' || tool === 'redact' ? VARIANTS[tool]! : null;
  const active = host.tool === tool;
  let title = t(entry.label) + (hints && entry.key ? ` (${entry.key})` : '');
  if (active) title += ` – ${t('click again to put it down')}`;
  if (variants) title += `; ${t('hold or right-click for options')}`;

  const stopHold = () => {
    if (hold.current) clearTimeout(hold.current);
    hold.current = null;
  };
  const press = (e: PointerEvent) => {
    held.current = false;
    if (!variants || e.button !== 0) return;
    hold.current = setTimeout(() => {
      held.current = true;
      openVariants();
    }, HOLD_MS);
  };
  const click = (e: React.MouseEvent<HTMLButtonElement>) => {
    stopHold();
    if (held.current) return;
    const r = e.currentTarget.getBoundingClientRect();
    if (variants && e.detail > 0 && r.width > 0 && Math.hypot(r.right - e.clientX, r.bottom - e.clientY) <= CORNER_PX) {
      openVariants();
      return;
    }
    host.setTool(active ? 'select' : tool);
  };

  return (
    <>
      <button ref={button} type="button" className="lv-tool" data-tool={tool} aria-pressed={active} title={title} aria-label={title}
        aria-haspopup={variants ? 'menu' : undefined} aria-expanded={variants ? variantsOpen : undefined} disabled={off}
        onPointerDown={press} onPointerUp={stopHold} onPointerLeave={stopHold} onClick={click}
        onContextMenu={(e) => {
          if (!variants) return;
          e.preventDefault();
          openVariants();
        }}
        onKeyDown={(e) => {
          if (variants && e.key === 'ArrowRight') {
            e.preventDefault();
            openVariants();
          }
        }}>
        <Icon aria-hidden="true" />
      </button>
      {variantsOpen && variants && (
        <Popover anchor={button} label={t('{Tool} variants', { Tool: t(entry.label) })} onClose={close}>
          {variants.map((v) => (
            <button key={v.label} type="button" data-item role="menuitemradio" aria-checked={v.checked(host.style)}
              onClick={() => {
                host.setStyle(v.patch);
                host.setTool(tool);
                close();
              }}>
              {t(v.label)}
            </button>
          ))}
          {tool === 'shape' && [false, true].map((filled) => {
            const applies = fillApplies(host.style);
            const label = t(filled ? 'Filled' : 'Outline');
            return (
              <button key={label} type="button" data-item role="menuitemradio" aria-checked={applies && host.style.shapeFill === filled}
                disabled={!applies} title={applies ? label : `${label} ${t('(not for highlight box or line)')}`}
                onClick={() => {
                  host.setStyle({ shapeFill: filled });
                  host.setTool('shape');
                  close();
                }}>
                {label}
              </button>
            );
          })}
        </Popover>
      )}
    </>
  );
}

function Well({ kind, label, off, open, setOpen, swatch, ring, children }: {
  kind: 'colour' | 'border';
  label: string;
  off: boolean;
  open: Open;
  setOpen: (o: Open) => void;
  swatch: Color;
  ring?: boolean;
  children: React.ReactNode;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const shown = open?.kind === kind;
  return (
    <>
      <button ref={button} type="button" className="lv-well" title={label} aria-label={label} aria-haspopup="menu" aria-expanded={shown}
        disabled={off} onClick={() => setOpen(shown ? null : { kind })}>
        <span className={ring ? 'lv-well-ring' : 'lv-well-dot'} style={ring ? { borderColor: css(swatch) } : { background: css(swatch) }} />
      </button>
      {shown && <Popover anchor={button} label={label} columns={MAX_COLUMNS} onClose={() => setOpen(null)}>{children}</Popover>}
    </>
  );
}

function ColourGrid({ colours, current, pick, close, custom, eyedropper }: {
  colours: readonly NamedColour[];
  current: Color;
  pick: (c: Color) => void;
  close: () => void;
  custom: () => void;
  eyedropper: () => void;
}) {
  return (
    <>
      <div className="lv-colour-grid" style={{ gridTemplateColumns: `repeat(${Math.min(MAX_COLUMNS, colours.length)}, auto)` }}>
        {colours.map((c) => (
          <button key={c.name} type="button" data-item role="menuitemradio" aria-checked={sameColour(c.color, current)}
            aria-label={t(c.name)} title={c.color.a === 0 ? t(c.name) : `${t(c.name)} ${hexOf(c.color)}`} className="lv-swatch"
            style={{ background: c.color.a === 0 ? undefined : css(c.color) }}
            onClick={() => {
              pick(c.color);
              close();
            }} />
        ))}
      </div>
      <button type="button" data-item role="menuitem" onClick={custom}>{t('Custom colour…')}</button>
      <button type="button" data-item role="menuitem" onClick={eyedropper}>{t('Pick a colour from the image')}</button>
    </>
  );
}

function SizeWell({ host, selected, off, open, setOpen, close }: {
  host: ToolHost;
  selected: Annotation | null;
  off: boolean;
  open: Open;
  setOpen: (o: Open) => void;
  close: () => void;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const context = sizeContext(selected, { tool: host.tool, shape: host.style.shape, pen: host.style.pen });
  const shown = open?.kind === 'size' && context !== null;
  const label = context ? t(context.label) : t('Size: not for this tool');
  return (
    <>
      <button ref={button} type="button" className="lv-well" title={label} aria-label={label} aria-haspopup="menu" aria-expanded={shown}
        disabled={off || context === null} onClick={() => setOpen(shown ? null : { kind: 'size' })}>
        {/* Without a context the well is off; the disc still shows the size that waits for the next tool. */}
        <SizeGlyph glyph={sizeGlyph(context?.glyph ?? 'disc', host.style.size)} />
      </button>
      {shown && (
        <Popover anchor={button} label={label} role="dialog" onClose={close}>
          <SizeChooser context={context} size={host.style.size} onChange={(size) => {
            host.setStyle({ size });
            close();
          }} />
        </Popover>
      )}
    </>
  );
}
