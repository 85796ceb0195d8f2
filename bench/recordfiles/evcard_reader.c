/* A vCard reader built on the desktop contacts library (libebook-contacts,
 * EVCard), for vcard_readers.py to compare with ktran's: it prints, per
 * card, the fields of the address-book schema that it can give (fn, n,
 * email, tel, org), tab-separated, one card a line. The library is loaded
 * at run time, so that neither it nor its headers are needed to build
 * this: cc -O2 -o evcard_reader evcard_reader.c -ldl
 *
 * Cards are cut out of the file by their BEGIN and END lines and given to
 * the library one at a time. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

typedef struct SList {
    void* data;
    struct SList* next;
    struct SList* prev;
} SList;

static void* (*new_from_string)(const char*);
static SList* (*get_attributes)(void*);
static const char* (*attribute_get_name)(void*);
static SList* (*attribute_get_values)(void*);
static void (*object_unref)(void*);

static void print_clean(const char* text)
{
    for (; *text != '\0'; ++text)
        putchar(*text == '\t' || *text == '\n' || *text == '\r' ? ' ' : *text);
}

/* The values of a structured property joined by ';', empty ones at the end
 * dropped, as ktran joins them. */
static void print_joined(SList* values)
{
    int count = 0, last = 0;
    for (SList* v = values; v != NULL; v = v->next, ++count)
        if (v->data != NULL && *(const char*)v->data != '\0')
            last = count + 1;
    count = 0;
    for (SList* v = values; v != NULL && count < last; v = v->next, ++count) {
        if (count > 0)
            putchar(';');
        print_clean(v->data != NULL ? v->data : "");
    }
}

static void read_card(const char* text)
{
    void* card = new_from_string(text);
    if (card == NULL) {
        puts("!");
        return;
    }
    void *fn = NULL, *n = NULL, *email = NULL, *tel = NULL, *org = NULL;
    for (SList* a = get_attributes(card); a != NULL; a = a->next) {
        const char* name = attribute_get_name(a->data);
        if (name == NULL)
            continue;
        if (strcasecmp(name, "FN") == 0)
            fn = a->data;
        else if (strcasecmp(name, "N") == 0)
            n = a->data;
        else if (strcasecmp(name, "ORG") == 0 && org == NULL)
            org = a->data;
        else if (strcasecmp(name, "EMAIL") == 0 && email == NULL)
            email = a->data;
        else if (strcasecmp(name, "TEL") == 0 && tel == NULL)
            tel = a->data;
    }
    void* fields[] = {fn, n, email, tel, org};
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            putchar('\t');
        if (fields[i] != NULL)
            print_joined(attribute_get_values(fields[i]));
    }
    putchar('\n');
    object_unref(card);
}

static int is_line(const char* line, size_t length, const char* key)
{
    while (length > 0 && (*line == ' ' || *line == '\t'))
        ++line, --length;
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r'))
        --length;
    return length == strlen(key) && strncasecmp(line, key, length) == 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: evcard_reader FILE.vcf\n");
        return 2;
    }
    void* ebook = dlopen("libebook-contacts-1.2.so.4", RTLD_NOW);
    void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW);
    if (ebook == NULL || gobject == NULL) {
        fprintf(stderr, "evcard_reader: %s\n", dlerror());
        return 3;
    }
    *(void**)&new_from_string = dlsym(ebook, "e_vcard_new_from_string");
    *(void**)&get_attributes = dlsym(ebook, "e_vcard_get_attributes");
    *(void**)&attribute_get_name = dlsym(ebook, "e_vcard_attribute_get_name");
    *(void**)&attribute_get_values = dlsym(ebook, "e_vcard_attribute_get_values");
    *(void**)&object_unref = dlsym(gobject, "g_object_unref");
    if (!new_from_string || !get_attributes || !attribute_get_name || !attribute_get_values || !object_unref) {
        fprintf(stderr, "evcard_reader: the library lacks a function\n");
        return 3;
    }
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 2;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* data = malloc((size_t)size + 1);
    if (data == NULL || fread(data, 1, (size_t)size, file) != (size_t)size) {
        fprintf(stderr, "evcard_reader: cannot read %s\n", argv[1]);
        return 2;
    }
    data[size] = '\0';
    fclose(file);
    int depth = 0;
    char* card = NULL;
    for (char* line = data; line < data + size;) {
        char* end = memchr(line, '\n', (size_t)(data + size - line));
        char* next = end != NULL ? end + 1 : data + size;
        const size_t length = (size_t)((end != NULL ? end : data + size) - line);
        if (is_line(line, length, "BEGIN:VCARD") && depth++ == 0)
            card = line;
        if (is_line(line, length, "END:VCARD") && depth > 0 && --depth == 0) {
            const char saved = *next;
            *next = '\0';
            read_card(card);
            *next = saved;
        }
        line = next;
    }
    free(data);
    return 0;
}
