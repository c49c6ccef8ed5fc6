// What a link may lead to, and how the link editor reads what the user typed: a page number, an
// address with its scheme, or a bare mail address or host name that gets the scheme it needs.

export const MAX_ADDRESS_LENGTH = 2000;

const OPENABLE_SCHEMES: ReadonlySet<string> = new Set(['http:', 'https:', 'mailto:']);

// The address as it will be opened or written, or null when it may not be: too long, with white space
// or control characters, not absolute, or with a scheme that runs something ("javascript:", "file:"...).
export function checkedAddress(address: string): string | null {
  if (address.length > MAX_ADDRESS_LENGTH || /[\s\p{Cc}]/u.test(address)) return null;
  let parsed: URL;
  try {
    parsed = new URL(address);
  } catch {
    return null;
  }
  return OPENABLE_SCHEMES.has(parsed.protocol) ? parsed.href : null;
}

export type LinkInput = { url: string } | { page: number };

const HAS_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;
const MAIL = /^[^\s/@:]+@[^\s/@:]+\.[A-Za-z]+$/;
const HOST = /^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\.[A-Za-z]{2,}(?::\d{1,5})?(?:[/?#]\S*)?$/;

// The link editor's field: `pageCount` pages can be linked to, numbered from 1 as the user sees them.
export function readLinkInput(typed: string, pageCount: number): LinkInput | null {
  const text = typed.trim();
  if (text === '') return null;
  if (/^\d+$/.test(text)) {
    const page = Number(text);
    return page >= 1 && page <= pageCount ? { page: page - 1 } : null;
  }
  // "example.org:8080" reads as a scheme too: a host with a port is a host.
  const host = HOST.test(text);
  const address = HAS_SCHEME.test(text) && !host ? text : MAIL.test(text) ? `mailto:${text}` : host ? `https://${text}` : null;
  const url = address === null ? null : checkedAddress(address);
  return url === null ? null : { url };
}
