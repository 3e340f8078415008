/*
 * Builds the set of callbacks that fetch, stat and list over SSH and FTP. The SSH callbacks
 * capture the host-key store and the prompt by value and make a new host-key check per call, while
 * the FTP ones capture nothing. Fetch and stat keep their check on the stack; the lister gets one
 * that shares ownership of the store.
 */
#include "remote/protocols/remote_protocol_clients.h"

#include "remote/ftp/ftp_fetch.h"
#include "remote/ssh/sftp_client.h"
#include "remote/ssh/ssh_directory_lister.h"

namespace quorvane {

namespace {

// A connection's host-key check that keeps its store alive.
class SharedKnownHostsCheck : public SshHostKeyCheck
{
public:
    // The store must not be null: it is dereferenced here, before any host is checked.
    SharedKnownHostsCheck(std::shared_ptr<KnownHostsStore> store, HostKeyPrompt prompt)
        : m_store(std::move(store))
        , m_check(*m_store, std::move(prompt))
    {
    }
    QStringList knownKeyTypes(const QString &host, int port) override
    {
        return m_check.knownKeyTypes(host, port);
    }
    void verify(const QString &host, int port, const SshHostKey &key) override
    {
        m_check.verify(host, port, key);
    }

private:
    // Must stay declared before m_check: members are initialised in declaration order and m_check
    // is built from *m_store. Destruction runs in reverse, so the check goes before its store.
    std::shared_ptr<KnownHostsStore> m_store;
    KnownHostsCheck m_check;
};

} // namespace

RemoteProtocolClients sshAndFtpClients(std::shared_ptr<KnownHostsStore> hostKeys,
                                       HostKeyPrompt prompt)
{
    RemoteProtocolClients clients;
    clients.fetchSsh = [hostKeys,
                        prompt](const SshSource &source, const RemoteCredential &credential,
                                const ProgressCallback &progress, const CancelTokenPtr &cancel) {
        // Lives for this call only; the captured shared pointer keeps the store alive as long as
        // the callback exists.
        KnownHostsCheck check(*hostKeys, prompt);
        return fetchSftpFile(source, credential, check, progress, cancel);
    };
    clients.statSsh = [hostKeys, prompt](const SshSource &source,
                                         const RemoteCredential &credential) {
        KnownHostsCheck check(*hostKeys, prompt);
        return statSftpFile(source, credential, check);
    };
    clients.openSshLister = [hostKeys, prompt](const SshSource &source,
                                               const RemoteCredential &credential) {
        // The lister is handed to the caller and may outlive this callback, so its check holds its
        // own reference to the store.
        return std::unique_ptr<RemoteDirectoryLister>(std::make_unique<SshDirectoryLister>(
            source, credential, std::make_shared<SharedKnownHostsCheck>(hostKeys, prompt)));
    };
    clients.fetchFtp = [](const FtpSource &source, const RemoteCredential &credential,
                          const ProgressCallback &progress, const CancelTokenPtr &cancel) {
        return fetchFtpFile(source, credential, progress, cancel);
    };
    clients.statFtp = [](const FtpSource &source, const RemoteCredential &credential) {
        return statFtpFile(source, credential);
    };
    clients.openFtpLister = [](const FtpSource &source, const RemoteCredential &credential) {
        return std::unique_ptr<RemoteDirectoryLister>(
            std::make_unique<FtpDirectoryLister>(source, credential));
    };
    return clients;
}

} // namespace quorvane
