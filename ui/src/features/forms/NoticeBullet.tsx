/** Two nested squares turned 45 degrees, outlined in orange: the bullet of a notice item. */
export function NoticeBullet() {
  return (
    <svg viewBox="0 0 12 12" width={16} height={16} className="shrink-0" aria-hidden="true" data-notice-bullet="">
      <rect x="2" y="2" width="8" height="8" transform="rotate(45 6 6)" fill="none" stroke="#FA8C16" strokeWidth="1.2" />
      <rect x="4" y="4" width="4" height="4" transform="rotate(45 6 6)" fill="none" stroke="#d46b08" strokeWidth="1.2" />
    </svg>
  );
}

/** "许愿须知:" and its items, one per entry, each behind the bullet. */
export function NoticeList({ items }: { items: string[] }) {
  return (
    <div className="mt-4 w-[800px] max-w-full text-small">
      <p className="font-bold">许愿须知:</p>
      <ul className="mt-2 flex flex-col gap-1">
        {items.map((item, i) => (
          <li key={i} className="flex items-center gap-1">
            <NoticeBullet />
            <span>{item}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
