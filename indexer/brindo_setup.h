// `TIV_BRINDO --setup FOLDER...`: the settings a first run needs, written
// through the settings store: the product root's "AppPath" (this program's
// folder), "BasePath" (with its sub-folders) and "Language"; the indexer's
// "IndexDirectory" (kept when set) and speeds; the file agent under
// Agents\File with its library, type, enable and safe-mode flags, one root
// per folder given (a root whose folder is given again keeps everything
// stored under it, its exclusions among them; roots of folders not given
// go), "IndexAll" on (every file that is not hidden) and the
// extensions whose text the converter extracts (both only when missing:
// the file types a person chose stay); and the converter plug-ins
// of this program's folder copied into the file agent's Custom folder
// (<BasePath>/lmbin/Custom), which their host loads and which enables their
// extensions itself.
// Mail: the mail-file agent registered under Agents\MHEudora, MHNetscape,
// MHInternet and MHPegasus ("DLL" TIV_MHMAIL.so, "Type" 3, 4, 5, 6, one
// root "0" each). The Netscape kind reads today's mbox folders: its
// "MailPath" is the Mail folder of the home's Thunderbird profile (the
// install's default profile, else the one marked Default=1, else the
// first; a relative Path against ~/.thunderbird), or a mail folder the
// user names, with "CtrlFileExt" "" (every file without extension is a
// mailbox, summary file or not); "ExePath" is the folder of
// `thunderbird` on PATH. "Enable" is 1 for an agent whose store was found
// and 0 for the others; with MailChoice::kNone 0 for all. IMAP offline
// copies (ImapMail) are not read.
// Message stores: the MAPI agent under Agents\MAPI ("DLL" TIV_MAPI.so,
// "Type" 1, one root Roots\MSExchange) over the Maildir that mail programs
// are told of: $MAILDIR, else ~/Maildir, when it is a Maildir (cur, new and
// tmp), or the folder of --mail=FOLDER when that is a Maildir (the
// mail-file agent then has no store). The store is written as profile
// "Default" with store "Mail" (HKEY_CURRENT_USER\Software\Mail Profiles);
// a new profile's "State" is 1, "Public" and "IPPS" 0. "Enable" is 1 when
// a Maildir was found, else (and with MailChoice::kNone) 0.
// Every folder an enabled mail agent reads (the mail folder, the Maildir)
// becomes an exclusion of each file agent root that holds it, so that a
// message is indexed once, as a message; the root is marked "Partial" so
// that the file page shows it.
// The options-page plug-ins the product ships: see
// RegisterPropertyPagePlugins.
// The bar's "cStartZentaBar" is written 1 when missing, kept otherwise;
// its "FindSimWords" 5 and "FindSimPhrases" 1 the same way.
// Running it again keeps the index directory and the agent's type, so the
// index is reused.
#pragma once

#include <string>
#include <vector>

namespace brindo {

// The extensions registered under IndexedExtensions.
extern const std::vector<std::string> kSetupExtensions;

// Which mail stores setup gives the mail agents. kFind and kFolder find the
// Thunderbird profile's mail and the Maildir; kFolder's folder stands for
// the one of its kind (a Maildir, else a folder of mailboxes). kNone: none.
struct MailChoice {
  enum Kind { kFind, kFolder, kNone };
  Kind kind = kFind;
  std::string folder;   // kFolder: the mail folder
  std::string home;     // the home folder whose profile is read
  std::string maildir;  // $MAILDIR, "" when unset
};

// True when `folder` is a Maildir: it holds the folders cur, new and tmp.
bool IsMaildir(const std::string& folder);

// The Mail folder of the Thunderbird profile in `home`; "" when there is
// none.
std::string ThunderbirdMailFolder(const std::string& home);

// 0 on success; 1 with *error set when a folder is not a readable folder or
// a setting cannot be written.
int Setup(const std::vector<std::string>& folders, const std::string& app_path,
          const MailChoice& mail, std::string* error);
// With MailChoice::kFind and no home: no mail store is found.
int Setup(const std::vector<std::string>& folders, const std::string& app_path, std::string* error);

// Registers the shipped options-page plug-ins under ROOT\Property Pages,
// each by its library name ("Dispatcher": libDispatcher.so with the
// "Connection" and "Configure" pages; "TIV_ZB": libTIV_ZB.so with the
// bar's page) unless a value already names that library, and writes the
// options sheet's "TabOrder" (Property Pages\Misc), the indexer's pages
// first and then the plug-ins' pages, when it is missing or holds the
// indexer's pages alone; any other order is a person's and is kept. False
// when a value could not be written.
bool RegisterPropertyPagePlugins();

}  // namespace brindo
