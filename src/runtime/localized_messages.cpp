/*
 * Holds the start-up messages in six languages and picks one by the user's language. Each table
 * lists the same ten entries in the same order: the language code, then the texts that callers ask
 * for by index. So index 1 is the error title and 3 the accept button in whichever table is
 * chosen. GetLocalizedMessage checks the index, then takes the first table whose code equals the
 * user's language, falling back to the English table.
 */
#include "runtime/localized_messages.h"

#include <stdexcept>

#include "platform/system/user_locale.h"

namespace kru {

// English is reached only as this fallback, since no entry of LanguageMessages carries "en"; any
// unlisted language, such as "pt", also lands here.
const TMessageTable DefaultMessages = {
    "en",
    "Error",
    "Confirm",
    "Accept",
    "Cancel",
    "This is not a valid Windows application.",
    "The Microsoft WebView2 runtime is required to run this application. This application cannot "
    "continue and will be closed now.",
    "The Microsoft WebView2 runtime is required to run this application. Do you want to install it "
    "now?",
    "This application cannot continue and will be closed now.",
    "You cancel the installation of Microsoft WebView2 runtime, This application cannot continue "
    "and will be closed now.",
};

// Entries run in DefaultMessages' order: 1 the error title, 2 the confirmation title, 3 and 4 the
// button captions, 5 not a valid application, 6 runtime required and closing, 7 asking to install,
// 8 cannot continue, and 9 installation cancelled.
const std::array<TMessageTable, kLanguageTableCount> LanguageMessages = {{
    {
        "es",
        "Error",
        "Confirmar",
        "Aceptar",
        "Cancelar",
        "Esta no es una aplicación de Windows válida.",
        "El Microsoft WebView2 runtime es necesario para esta aplicación. Esta aplicación no puede "
        "continuar y se cerrará ahora.",
        "El Microsoft WebView2 runtime es necesario para esta aplicación. ¿Quiere instalarlo "
        "ahora?",
        "Esta aplicación no puede continuar y se cerrará ahora.",
        "Ha cancelado la instalación de Microsoft WebView2 runtime. Esta aplicación no puede "
        "continuar y se cerrará ahora.",
    },
    {
        "it",
        "Errore",
        "Confermare",
        "Accettare",
        "Annulla",
        "Questa non è un'applicazione Windows valida.",
        "Il runtime di Microsoft WebView2 è necessario per eseguire questa applicazione. Questa "
        "applicazione non può continuare e verrà chiusa ora.",
        "Il runtime di Microsoft WebView2 è necessario per eseguire questa applicazione. Vuoi "
        "installarlo ora?",
        "Questa applicazione non può continuare e verrà chiusa ora.",
        "Annulla l'installazione del runtime di Microsoft WebView2, questa applicazione non può "
        "continuare e verrà chiusa ora.",
    },
    {
        "de",
        "Error",
        "Bestätigen",
        "Akzeptieren",
        "Stornieren",
        "Dies ist keine gültige Windows-Anwendung.",
        "Die Microsoft WebView2-Laufzeit ist erforderlich, um diese Anwendung auszuführen. Diese "
        "Anwendung kann nicht fortgesetzt werden und wird jetzt geschlossen.",
        "Die Microsoft WebView2-Laufzeit ist erforderlich, um diese Anwendung auszuführen. Möchten "
        "Sie es jetzt installieren?",
        "Diese Anwendung kann nicht fortgesetzt werden und wird jetzt geschlossen.",
        "Sie brechen die Installation der Microsoft WebView2-Laufzeit ab. Diese Anwendung kann "
        "nicht fortgesetzt werden und wird jetzt geschlossen.",
    },
    {
        "fr",
        "Erreur",
        "Confirmer",
        "J'accepte",
        "Annuler",
        "Ce n'est pas une application Windows valide.",
        "Le runtime Microsoft WebView2 est requis pour exécuter cette application. Cette "
        "application ne peut pas continuer et sera fermée maintenant.",
        "Le runtime Microsoft WebView2 est requis pour exécuter cette application. Voulez-vous "
        "l'installer maintenant?",
        "Cette application ne peut pas continuer et sera fermée maintenant.",
        "Vous annulez l'installation du runtime Microsoft WebView2. Cette application ne peut pas "
        "continuer et sera fermée maintenant.",
    },
    {
        "zh",
        "错误",
        "确认",
        "接受",
        "取消",
        "这不是有效的Windows应用程序。",
        "运行此应用程序需要Microsoft WebView2运行时。 该应用程序无法继续，将立即关闭。",
        "运行此应用程序需要Microsoft WebView2运行时。 您要立即安装吗？",
        "此应用程序无法继续，将立即关闭。",
        "您取消了Microsoft WebView2运行时的安装，此应用程序无法继续，将立即关闭。",
    },
}};

std::string GetUserLanguageCode() {
  return UserLanguageCode();
}

std::string GetLocalizedMessage(int index) {
  // Checked before the lookup, so a bad index throws whatever the language; index 0 is allowed and
  // gives the language code itself.
  if (index < 0 || index >= kMessageCount) {
    throw std::out_of_range("MessageIndex is out of range!");
  }
  const std::string language = GetUserLanguageCode();
  // The first table whose code equals the language wins; for "fr", index 4 gives "Annuler", and
  // for "en" no table matches, so DefaultMessages answers.
  for (const TMessageTable& table : LanguageMessages) {
    if (table[0] == language) return std::string(table[static_cast<std::size_t>(index)]);
  }
  return std::string(DefaultMessages[static_cast<std::size_t>(index)]);
}

}  // namespace kru
