import { useEffect, useState } from "react";

// A small client-side router over the History API.
const listeners = new Set<() => void>();

export function navigate(path: string) {
  history.pushState({}, "", path);
  listeners.forEach((notify) => notify());
}

export function usePath(): string {
  const [path, setPath] = useState(location.pathname);
  useEffect(() => {
    const update = () => setPath(location.pathname);
    listeners.add(update);
    window.addEventListener("popstate", update);
    return () => {
      listeners.delete(update);
      window.removeEventListener("popstate", update);
    };
  }, []);
  return path;
}
