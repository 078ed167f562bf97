/*
 * Writes a pugixml document in pieces. start writes the nodes before the document element and its
 * start tag. writeFinished writes each finished child and removes it from the tree, and finish
 * writes the rest and the closing tag. open_ holds, by depth, the elements whose start tag is out
 * but whose end tag is not, so a later call resumes inside them. ok_ records the first short
 * write, and after that nothing more goes to the device.
 */
#include "export/DocumentStream.h"

namespace {

const char* const kIndent = "  ";

// Collects what pugixml writes.
struct BytesWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray bytes;
};

} // namespace

void DeviceXmlWriter::write(const void* data, size_t size)
{
    // Once one write falls short, later ones are skipped, so ok stays false.
    if (ok)
        ok = device.write(static_cast<const char*>(data), static_cast<qint64>(size)) ==
             static_cast<qint64>(size);
}

DocumentStream::DocumentStream(pugi::xml_document& doc, pugi::xml_node root, QIODevice& out)
    : doc_(doc), root_(root), out_(out)
{}

bool DocumentStream::canOpen(pugi::xml_node element)
{
    // Only an element whose children are all elements can be started, since text or no child would
    // change how pugixml lays out its start tag.
    if (element.type() != pugi::node_element || *element.value() || !element.first_child())
        return false;
    // Text among the children changes where pugixml breaks lines.
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() != pugi::node_element)
            return false;
    return true;
}

bool DocumentStream::start()
{
    if (!canOpen(root_))
        return false;
    ok_ = true;
    startTag(root_, 0);
    open_.push_back(root_);
    return true;
}

void DocumentStream::write(const QByteArray& bytes)
{
    if (ok_)
        ok_ = out_.write(bytes) == bytes.size();
}

void DocumentStream::startTag(pugi::xml_node element, int depth)
{
    if (element == root_)
        for (pugi::xml_node n = doc_.first_child(); n && n != root_; n = n.next_sibling())
            node(n, 0);
    // pugixml's own start tag: the element's copy without children but one, cut before it.
    pugi::xml_document shallow;
    pugi::xml_node copy = shallow.append_child(element.name());
    for (pugi::xml_attribute a : element.attributes())
        copy.append_copy(a);
    // The dummy child makes pugixml put the start tag on a line of its own. The bytes up to the
    // first '\n' are that tag with its indent, such as "  <a k="1">" plus '\n' at depth 1.
    copy.append_child("x");
    BytesWriter w;
    copy.print(w, kIndent, pugi::format_indent, pugi::encoding_utf8, depth);
    write(w.bytes.left(w.bytes.indexOf('\n') + 1));
}

void DocumentStream::endTag(pugi::xml_node element, int depth)
{
    // Each level adds two blanks, so depth 2 gives "    </name>" and a line end.
    QByteArray end = QByteArray(kIndent).repeated(depth);
    end += "</";
    end += element.name();
    end += ">\n";
    write(end);
}

void DocumentStream::node(pugi::xml_node n, int depth)
{
    if (!ok_)
        return;
    DeviceXmlWriter w(out_);
    n.print(w, kIndent, pugi::format_indent, pugi::encoding_utf8, depth);
    ok_ = w.ok;
}

bool DocumentStream::writeChildren(pugi::xml_node element, int depth,
                                   const std::unordered_set<pugi::xml_node_struct*>& live)
{
    for (pugi::xml_node c = element.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        const size_t childDepth = static_cast<size_t>(depth) + 1;
        // open_ at depth + 1 equals c when c was started in an earlier call and is now being
        // resumed.
        bool open = open_.size() > childDepth && open_[childDepth] == c;
        if (!open && live.count(c.internal_object())) {
            if (!canOpen(c))
                return false;
            startTag(c, depth + 1);
            open_.push_back(c);
            open = true;
        }
        if (open) {
            // A false from below means a live descendant is still open, so c stays in the tree and
            // in open_, and the loop stops.
            if (!writeChildren(c, depth + 1, live))
                return false;
            endTag(c, depth + 1);
            open_.pop_back();
        } else {
            node(c, depth + 1);
        }
        // A child handled completely is removed from the tree. next was read before the removal.
        element.remove_child(c);
        c = next;
    }
    // Returns true only when element itself is not live, meaning its end tag may be written.
    return !live.count(element.internal_object());
}

void DocumentStream::writeFinished(const std::unordered_set<pugi::xml_node_struct*>& live)
{
    writeChildren(root_, 0, live);
}

QString DocumentStream::finish()
{
    // An empty live set counts every element as finished.
    writeChildren(root_, 0, {});
    endTag(root_, 0);
    open_.clear();
    if (ok_)
        return {};
    const QString why = out_.errorString();
    return why.isEmpty() ? QStringLiteral("write failed") : why;
}
