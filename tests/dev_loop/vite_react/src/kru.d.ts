// The part of the runtime's bridge this application uses.
interface Window {
  kru?: { hello(): Promise<string> };
}
