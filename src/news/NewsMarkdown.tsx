import type { AnchorHTMLAttributes, MouseEvent } from 'react';
import Markdown, { type Components, defaultUrlTransform } from 'react-markdown';
import { openExternal } from '../shell-api';

// CommonMark only (no plugins); raw HTML stays literal text; addresses keep only relative ones and
// the schemes http, https, irc, ircs, mailto and xmpp; a few elements are dropped as a guard.
const GUARDED = ['script', 'iframe', 'object', 'embed', 'form'];

export const EXTERNAL_LINK = /^(https?:\/\/|mailto:)/i;

// A link never navigates the launcher's window: web and mail addresses go to the system browser,
// anything else does nothing.
export function openNewsLink(href: string | undefined): void {
  if (href && EXTERNAL_LINK.test(href)) {
    openExternal(href).catch((e) => console.error('Failed to open link:', e));
  }
}

function NewsLink({ href, children, title }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const onClick = (e: MouseEvent) => {
    e.preventDefault();
    openNewsLink(href);
  };
  return (
    <a href={href} title={title} target="_blank" rel="noreferrer" onClick={onClick}>
      {children}
    </a>
  );
}

// One component table for every drawing: a table made anew each time would be a new link type,
// and each redrawing of the feed would replace the links under a click on its way.
const COMPONENTS: Components = { a: ({ node: _node, ...props }) => <NewsLink {...props} /> };

export function NewsMarkdown({ body }: { body: string }) {
  return (
    <Markdown
      urlTransform={defaultUrlTransform}
      disallowedElements={GUARDED}
      unwrapDisallowed
      components={COMPONENTS}
    >
      {body}
    </Markdown>
  );
}
