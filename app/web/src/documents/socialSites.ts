// The social sites a picture can be sent to: Lorvane cannot attach a picture to a web post, so it copies
// the picture and opens the page where a new post is written, for the user to paste into.

export interface SocialSite {
  id: string;
  name: string;
  tint: string;
  monogram: string;
  // The page that starts a new post; a site without such a page opens its home page.
  composeUrl: string;
}

export const SOCIAL_SITES: readonly SocialSite[] = [
  { id: 'x', name: 'X', tint: '#111111', monogram: 'X', composeUrl: 'https://x.com/compose/post' },
  { id: 'facebook', name: 'Facebook', tint: '#1877f2', monogram: 'f', composeUrl: 'https://www.facebook.com/' },
  { id: 'instagram', name: 'Instagram', tint: '#d6249f', monogram: 'Ig', composeUrl: 'https://www.instagram.com/' },
  { id: 'linkedin', name: 'LinkedIn', tint: '#0a66c2', monogram: 'in', composeUrl: 'https://www.linkedin.com/feed/?shareActive=true' },
  { id: 'reddit', name: 'Reddit', tint: '#ff4500', monogram: 'R', composeUrl: 'https://www.reddit.com/submit?type=IMAGE' },
  { id: 'bluesky', name: 'Bluesky', tint: '#1185fe', monogram: 'Bs', composeUrl: 'https://bsky.app/intent/compose' },
  { id: 'threads', name: 'Threads', tint: '#1c1c1c', monogram: '@', composeUrl: 'https://www.threads.net/intent/post' },
  { id: 'whatsapp', name: 'WhatsApp', tint: '#25a244', monogram: 'W', composeUrl: 'https://web.whatsapp.com/' },
  { id: 'pinterest', name: 'Pinterest', tint: '#e60023', monogram: 'P', composeUrl: 'https://www.pinterest.com/pin-creation-tool/' },
];

// The site a send target id "social:{site id}" names, or undefined for any other id.
export function socialSiteOf(targetId: string): SocialSite | undefined {
  return targetId.startsWith('social:') ? SOCIAL_SITES.find((site) => `social:${site.id}` === targetId) : undefined;
}
