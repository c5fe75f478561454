import { useEffect, useState, type MouseEvent } from "react";
import { navigate, usePath } from "./router";

const routes: Record<string, string> = {
  "/": "Home",
  "/about": "About",
  "/users/7": "User 7",
};

function Link({ to, children }: { to: string; children: string }) {
  const follow = (e: MouseEvent) => {
    e.preventDefault();
    navigate(to);
  };
  return (
    <a href={to} onClick={follow}>
      {children}
    </a>
  );
}

export function App() {
  const path = usePath();
  const [runtime, setRuntime] = useState("waiting");
  useEffect(() => {
    if (!window.kru) {
      setRuntime("no kru");
      return;
    }
    window.kru.hello().then(
      (version) => setRuntime("kru " + version),
      (error) => setRuntime("kru refused " + error),
    );
  }, []);
  return (
    <>
      <nav>
        <Link to="/">Home</Link>
        <Link to="/about">About</Link>
        <Link to="/users/7">User 7</Link>
      </nav>
      <h1 id="view" data-path={path}>
        {routes[path] ?? "No route"}
      </h1>
      <p id="runtime">{runtime}</p>
    </>
  );
}
